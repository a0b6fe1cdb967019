#pragma once

#include <QByteArray>
#include <QFile>
#include <QProcess>
#include <QString>
#include <QStringList>
#include <QTest>

#include <algorithm>
#include <functional>

namespace relaywatch {

// How one rwatch run ended and what it said.
struct RwatchRun {
    int exitCode = -1; // -1 when it crashed or did not end
    QByteArray out;
    QByteArray err;
};

// How a run is started: its environment, the program (rwatch, or one that starts it) and what
// the child does before it starts.
struct RwatchSetup {
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    QString program = QStringLiteral(RWATCH_EXECUTABLE);
    std::function<void()> inChild;
};

// Runs to the end, killed after timeoutMs.
inline RwatchRun runRwatch(
    const QStringList& arguments, const RwatchSetup& setup = {}, int timeoutMs = 60000)
{
    QProcess rwatch;
    rwatch.setProcessEnvironment(setup.environment);
    if (setup.inChild)
        rwatch.setChildProcessModifier(setup.inChild);
    rwatch.start(setup.program, arguments);
    RwatchRun run;
    if (!rwatch.waitForFinished(timeoutMs)) {
        rwatch.kill();
        rwatch.waitForFinished();
        run.err = "rwatch did not end\n" + rwatch.readAllStandardError();
        return run;
    }
    run.exitCode = rwatch.exitStatus() == QProcess::NormalExit ? rwatch.exitCode() : -1;
    run.out = rwatch.readAllStandardOutput();
    run.err = rwatch.readAllStandardError();
    return run;
}

inline void writeTestFile(const QString& path, const QByteArray& bytes)
{
    QFile file(path);
    QVERIFY2(file.open(QIODevice::WriteOnly | QIODevice::Truncate), qPrintable(path));
    QCOMPARE(file.write(bytes), bytes.size());
}

// Radio packets of count stations with one relay each.
inline QByteArray radioCapture(int count, const QByteArray& prefix = "S")
{
    QByteArray lines;
    for (int i = 0; i < count; ++i)
        lines += prefix + QByteArray::number(i) + ">APRS,RLY" + QByteArray::number(i % 7)
            + "*,WIDE2-1:>fault test station\n";
    return lines;
}

// The list file rwatch writes for radioCapture(count, prefix) from an empty start, sorted as
// the list shows it (call signs compared as bytes).
inline QByteArray listOfRadioCapture(int count, const QByteArray& prefix = "S")
{
    QList<QByteArray> rows;
    for (int i = 0; i < count; ++i)
        rows << (prefix + QByteArray::number(i)).leftJustified(12, ' ') + "\tRLY"
                + QByteArray::number(i % 7) + ",\r\n";
    std::sort(rows.begin(), rows.end());
    return rows.join();
}

} // namespace relaywatch
