// rwatch: the add-on's window, fed by the stand-in host on this platform.
#include "CommandLine.h"
#include "Form1.h"
#include "PositionDatabase.h"
#include "StandinHost.h"
#include "TerminationSignals.h"

#include <QApplication>

#include <cstdio>

using namespace relaywatch;

int main(int argc, char* argv[])
{
    QStringList arguments;
    for (int i = 0; i < argc; ++i)
        arguments << QString::fromLocal8Bit(argv[i]);

    // The command line is checked before the window system is touched, so --help and a bad
    // option work without a display and no window ever opens for them.
    const CommandLineResult command = parseCommandLine(arguments);
    if (!command.run) {
        std::FILE* out = command.exitCode == 0 ? stdout : stderr;
        std::fprintf(out, "%s\n", qPrintable(command.message));
        return command.exitCode;
    }
    const RwatchOptions& options = command.options;

    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("rwatch"));
    QApplication::setApplicationDisplayName(QStringLiteral("Relaywatch?"));

    const QString folder = Form1::resolveApplicationFolder(options.folder);
    PositionDatabase positions(folder.toLocal8Bit().toStdString());

    Form1Setup setup;
    setup.folder = folder;
    setup.positions = &positions;
    // The one place that knows which host this build talks to.
    setup.createHost = [&options, &folder] {
        StandinOptions feed;
        feed.captureFile = options.captureFile;
        feed.pace = options.pace;
        feed.exitAtEnd = options.exitAtEnd;
        feed.admit = options.admit;
        feed.dataFolder = folder.toLocal8Bit().toStdString();
        feed.traceFile = options.traceFile.toLocal8Bit().toStdString();
        if (options.captureForm == "is")
            feed.captureForm = CaptureForm::Internet;
        else if (options.captureForm == "rf")
            feed.captureForm = CaptureForm::Radio;
        return createStandinHost(feed);
    };

    Form1Start start = Form1::create(std::move(setup));
    if (!start.form) {
        std::fprintf(stderr, "rwatch: %s\n", qPrintable(start.error));
        return 1;
    }
    quitOnTerminationSignals();
    start.form->show();
    return app.exec();
}
