// rwatch --pace N from outside: a capture replayed at N packets a second, the rate read from
// the host trace's time stamps of the first and the last beacon. Target: within 2% of N.
#include <QByteArray>
#include <QCoreApplication>
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdio>

namespace {

// Takes the text before the first space as an ISO date and time with milliseconds, and returns it
// as milliseconds since the epoch, so two stamps can be subtracted.
qint64 stampOf(const QByteArray& line)
{
    return QDateTime::fromString(
        QString::fromLatin1(line.left(line.indexOf(' '))), Qt::ISODateWithMs)
        .toMSecsSinceEpoch();
}

void BM_PacedReplay(benchmark::State& state)
{
    const double pace = static_cast<double>(state.range(0));
    // The extra packet closes the last gap: at 100 a second, 201 packets have 200 gaps, which take
    // two seconds.
    const int packets = static_cast<int>(pace * 2) + 1; // two seconds
    QTemporaryDir data;
    const QString capture = QDir(data.path()).filePath("capture.tnc2");
    const QString trace = QDir(data.path()).filePath("trace.txt");
    {
        // The block closes the file at its end, which flushes the lines to disk before rwatch
        // opens it.
        QFile file(capture);
        if (!file.open(QIODevice::WriteOnly)) {
            state.SkipWithError("cannot write the capture");
            return;
        }
        // Call signs repeat after 2000 and relays after 7: packet 2003 is
        // "P3>APRS,RLY1*,WIDE2-1:>pace".
        for (int i = 0; i < packets; ++i)
            file.write("P" + QByteArray::number(i % 2000) + ">APRS,RLY" + QByteArray::number(i % 7)
                + "*,WIDE2-1:>pace\n");
    }
    double rate = 0;
    for (auto _ : state) {
        QProcess rwatch;
        // Error messages from rwatch appear on the benchmark's own error output.
        rwatch.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        rwatch.start(QStringLiteral(RWATCH_EXECUTABLE),
            { "--folder", data.path(), "--capture", capture, "--pace", QString::number(pace),
                "--exit-at-end", "--trace-host", trace });
        // A failed start, a run longer than 120 s and a non-zero exit code all end the measurement
        // here.
        if (!rwatch.waitForFinished(120000) || rwatch.exitCode() != 0) {
            state.SkipWithError("rwatch failed");
            return;
        }
        QFile file(trace);
        if (!file.open(QIODevice::ReadOnly)) {
            state.SkipWithError("no trace");
            return;
        }
        // A value of -1 means that no beacon has been found yet.
        qint64 first = -1;
        qint64 last = -1;
        int seen = 0;
        while (!file.atEnd()) {
            const QByteArray line = file.readLine();
            if (!line.contains(" NotifyBeaconData "))
                continue;
            ++seen;
            last = stampOf(line);
            if (first < 0)
                first = last;
        }
        // The second test also keeps the elapsed time above zero, since the rate is divided by it.
        if (seen != packets || last <= first) {
            state.SkipWithError("the trace does not hold every beacon");
            return;
        }
        const double seconds = static_cast<double>(last - first) / 1000.0;
        // Counts gaps, not packets: 201 beacons over 2.0 s give 100 a second, where dividing 201
        // would give 100.5.
        rate = (packets - 1) / seconds;
        state.SetIterationTime(seconds);
    }
    state.counters["packets/s"] = rate;
    state.counters["off_pace_pct"] = 100.0 * std::fabs(rate - pace) / pace;
}

// The argument is the pace. One iteration is enough because a run already averages over two
// seconds of packets.
BENCHMARK(BM_PacedReplay)
    ->Arg(100)
    ->Arg(1000)
    ->Arg(20000)
    ->Iterations(1)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond);

} // namespace

// The application object lives through the benchmarks, but exec() is not called: waitForFinished()
// blocks without a running event loop.
int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
