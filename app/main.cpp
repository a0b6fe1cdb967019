// rwatch: the add-on's window, fed by the real host on Windows and by the stand-in host
// elsewhere (and on Windows when a capture is replayed).
#include "app/CommandLine.h"
#include "app/DataFolder.h"
#include "app/DisplayCheck.h"
#include "app/Form1.h"
#include "app/HistoryExportCommand.h"
#include "app/StandardError.h"
#include "app/TerminationSignals.h"
#include "app/WindowIcon.h"
#include "map/TileSetup.h"
#include "positions/PositionDatabase.h"
#include "standin/StandinHost.h"

#include <QApplication>
#include <QPointer>
#include <QStandardPaths>

#ifdef _WIN32
#include "host/com/ComHostApplication.h"

#include <objbase.h>
#endif

#include <csignal>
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
    // The tile sources are checked (and an MBTiles file opened) before any window opens.
    MapOptions tileOptions;
    tileOptions.tiles = options.tiles;
    tileOptions.fallback = options.tilesFallback;
    tileOptions.attribution = options.tilesAttribution;
    if (QString problem; !TileSetup::make(tileOptions, &problem)) {
        std::fprintf(stderr, "rwatch: %s\nTry 'rwatch --help' for more information.\n",
            qPrintable(withControlsEscaped(problem)));
        return 2;
    }

    // An export needs no window and no display.
    if (!options.exportFile.isEmpty()) {
        QCoreApplication app(argc, argv);
        QCoreApplication::setApplicationName(QStringLiteral("rwatch"));
        // The data folder as a run would choose it, without bringing an old list along.
        const QString folderChoice = options.folder.isEmpty()
            ? QStandardPaths::writableLocation(QStandardPaths::AppDataLocation)
            : options.folder;
        return exportHistoryCommand(Form1::resolveDataFolder(folderChoice), options.exportFile);
    }

    // Without a display Qt would abort with advice that does not help here.
    if (const QString problem = missingDisplayMessage(); !problem.isEmpty()) {
        std::fprintf(stderr, "%s\n", qPrintable(problem));
        return 2;
    }
#ifdef SIGXFSZ
    // A file-size limit then makes a save fail with a reason instead of ending the program
    // half-way through writing.
    std::signal(SIGXFSZ, SIG_IGN);
#endif

#ifdef _WIN32
    // The host's objects live in this thread's single-threaded apartment; Qt's event loop
    // pumps the messages its events arrive by.
    const HRESULT apartment = CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED);
#endif
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("rwatch"));
    QApplication::setApplicationDisplayName(QStringLiteral("Relaywatch?"));
    // Desktops match the windows to the installed desktop entry and its icon.
    QGuiApplication::setDesktopFileName(QStringLiteral("relaywatch"));
    // Every window's icon, the map's too (the installed icon is the same drawing).
    QApplication::setWindowIcon(relaywatchIcon());

    // The registration file still names the executable's folder, whatever the data folder.
    const DataFolderChoice data = chooseDataFolder(options.folder, Form1::executableFolder(),
        QStandardPaths::writableLocation(QStandardPaths::AppDataLocation));
    if (data.folder.isEmpty()) {
        reportError(data.error);
        return 1;
    }
    const QString folder = data.folder;
    PositionDatabase positions(folder.toLocal8Bit().toStdString());

    Form1Setup setup;
    setup.applicationFolder = Form1::executableFolder();
    setup.folder = folder;
    setup.positions = &positions;
    setup.keepHistory = true;
    // The one place that knows which host this build talks to.
    QPointer<StandinHost> standin;
    setup.createHost
        = [&options, &tileOptions, &folder, &standin]() -> std::unique_ptr<HostApplication> {
        StandinOptions feed;
        feed.captureFile = options.captureFile;
        feed.pace = options.pace;
        feed.exitAtEnd = options.exitAtEnd;
        feed.admit = options.admit;
        feed.live = options.live;
        feed.dataFolder = folder.toLocal8Bit().toStdString();
        feed.traceFile = options.traceFile.toLocal8Bit().toStdString();
        if (options.captureForm == "is")
            feed.captureForm = CaptureForm::Internet;
        else if (options.captureForm == "rf")
            feed.captureForm = CaptureForm::Radio;
        feed.map = tileOptions;
        feed.map.remember = true;
        // Without a feed on the command line, the feeds set up in the host's Feeds dialog.
        feed.savedFeeds = options.live.empty() && options.captureFile.empty();
        std::unique_ptr<StandinHost> host = createStandinHost(feed);
        standin = host.get();
        return host;
    };
#ifdef _WIN32
    // On Windows the real host, unless a capture is to be replayed through the stand-in.
    if (options.captureFile.empty())
        setup.createHost = [] { return std::unique_ptr<HostApplication>(new ComHostApplication); };
#endif

    Form1Start start = Form1::create(std::move(setup));
    // A list brought from an earlier version's place: said in the host's window too.
    for (const QString& message : data.messages) {
        if (standin)
            standin->notice(message);
        else
            reportError(message);
    }
    if (!start.form) {
        reportError(start.error);
        return 1;
    }
    // What the feeds heard before the signal is in the list saved at the end.
    quitOnTerminationSignals([&standin] {
        if (standin)
            standin->stopFeeds();
    });
    start.form->show();
    if (standin)
        standin->showOnDesktop();
    const int status = app.exec();
    // A table that did not reach rwatch.lst ends the run with a failure, whatever closed it.
    const int exitCode = status != 0 ? status : start.form->exitStatus();
#ifdef _WIN32
    start.form.reset();
    if (SUCCEEDED(apartment))
        CoUninitialize();
#endif
    return exitCode;
}
