/*
 * Converts between Qt's date and time and the core's LocalTime, which is whole seconds without a
 * time zone.
 */
#include "app/QtAddonClock.h"

#include "app/HeaderLog.h"

namespace relaywatch {

QtAddonClock::QtAddonClock(Clock clock, QLocale locale)
    : m_clock(std::move(clock))
    , m_locale(std::move(locale))
{
}

LocalTime QtAddonClock::localTime(const QDateTime& when)
{
    const QDate date = when.date();
    const QTime time = when.time();
    // Milliseconds are dropped: 12:30:59.900 becomes 12:30:59.
    return { date.year(), date.month(), date.day(), time.hour(), time.minute(), time.second() };
}

QDateTime QtAddonClock::dateTime(const LocalTime& when)
{
    // An impossible date, such as month 13, gives an invalid QDateTime.
    return QDateTime(
        QDate(when.year, when.month, when.day), QTime(when.hour, when.minute, when.second));
}

LocalTime QtAddonClock::now()
{
    return localTime(m_clock());
}

std::string QtAddonClock::generalDate(const LocalTime& when)
{
    return HeaderLog::generalDate(dateTime(when), m_locale).toLocal8Bit().toStdString();
}

} // namespace relaywatch
