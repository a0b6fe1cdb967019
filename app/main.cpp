// rwatch: the add-on's window, fed by the stand-in host on this platform.
#include "CommandLine.h"
#include "Form1.h"
#include "PositionDatabase.h"
#include "StandinHost.h"
#include "TerminationSignals.h"
#include "TileSource.h"
#include "WindowIcon.h"

#include <QApplication>
#include <QDir>
#include <QFileInfo>
#include <QStandardPaths>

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
    // The tile address is checked by the map that takes it.
    if (QString problem;
        !options.tiles.isEmpty() && !TileSource::fromTemplate(options.tiles, &problem)) {
        std::fprintf(stderr, "rwatch: --tiles %s: %s\nTry 'rwatch --help' for more information.\n",
            qPrintable(options.tiles), qPrintable(problem));
        return 2;
    }

    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("rwatch"));
    QApplication::setApplicationDisplayName(QStringLiteral("Relaywatch?"));
    // Desktops match the windows to the installed desktop entry and its icon.
    QGuiApplication::setDesktopFileName(QStringLiteral("relaywatch"));
    // Every window's icon, the map's too (the installed icon is the same drawing).
    QApplication::setWindowIcon(relaywatchIcon());

    QString folderChoice = options.folder;
    if (folderChoice.isEmpty() && !QFileInfo(QCoreApplication::applicationDirPath()).isWritable()) {
        // Installed in a system folder (the package puts rwatch in /usr/bin), the program's
        // folder cannot keep the station list; the user's data folder does.
        folderChoice = QStandardPaths::writableLocation(QStandardPaths::AppDataLocation);
        if (!QDir().mkpath(folderChoice)) {
            std::fprintf(stderr, "rwatch: cannot make the folder %s\n", qPrintable(folderChoice));
            return 1;
        }
    }
    const QString folder = Form1::resolveApplicationFolder(folderChoice);
    PositionDatabase positions(folder.toLocal8Bit().toStdString());

    Form1Setup setup;
    setup.folder = folder;
    setup.positions = &positions;
    // The one place that knows which host this build talks to.
    setup.createHost = [&options] {
        StandinOptions feed;
        feed.captureFile = options.captureFile;
        feed.pace = options.pace;
        feed.exitAtEnd = options.exitAtEnd;
        feed.admit = options.admit;
        MapOptions map;
        map.tiles = options.tiles;
        return createStandinHost(feed, map);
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
