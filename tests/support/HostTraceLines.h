#pragma once

#include <QByteArray>
#include <QDateTime>
#include <QList>

#include <vector>

namespace relaywatch {

// One NotifyBeaconData line of a --trace-host file: when, and the call sign it carried.
struct TracedBeacon {
    qint64 msSinceEpoch = 0;
    QByteArray callsign;
};

// The beacons of a trace file's text, in the order written.
inline std::vector<TracedBeacon> tracedBeacons(const QByteArray& trace)
{
    std::vector<TracedBeacon> beacons;
    static const QByteArray kMark = " NotifyBeaconData Callsign=\"";
    for (const QByteArray& line : trace.split('\n')) {
        const qsizetype mark = line.indexOf(kMark);
        if (mark < 0)
            continue;
        const qsizetype start = mark + kMark.size();
        const qsizetype end = line.indexOf('"', start);
        const QDateTime when
            = QDateTime::fromString(QString::fromLatin1(line.left(mark)), Qt::ISODateWithMs);
        beacons.push_back({ when.toMSecsSinceEpoch(), line.mid(start, end - start) });
    }
    return beacons;
}

// When the first line of a trace file's text that is exactly call (e.g. "BeaconNotify true")
// was written, or -1 when there is none.
inline qint64 firstTracedCall(const QByteArray& trace, const QByteArray& call)
{
    for (const QByteArray& line : trace.split('\n')) {
        const qsizetype space = line.indexOf(' ');
        if (space > 0 && line.mid(space + 1) == call)
            return QDateTime::fromString(QString::fromLatin1(line.left(space)), Qt::ISODateWithMs)
                .toMSecsSinceEpoch();
    }
    return -1;
}

} // namespace relaywatch
