#pragma once

#include "addon/AddonClock.h"

#include <QDateTime>
#include <QLocale>

#include <functional>

namespace relaywatch {

// Local time from Qt for the add-on core: now from a clock function (tests hand in a fixed
// one), general dates in a locale's format (HeaderLog::generalDate).
class QtAddonClock : public AddonClock {
public:
    using Clock = std::function<QDateTime()>;

    explicit QtAddonClock(
        Clock clock = &QDateTime::currentDateTime, QLocale locale = QLocale::system());

    LocalTime now() override;
    std::string generalDate(const LocalTime& when) override;

    static LocalTime localTime(const QDateTime& when);
    static QDateTime dateTime(const LocalTime& when);

private:
    Clock m_clock;
    QLocale m_locale;
};

} // namespace relaywatch
