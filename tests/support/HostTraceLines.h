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

} // namespace relaywatch
