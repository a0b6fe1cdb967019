/*
 * Turns rwatch's arguments into either filled options to run with or a message and exit code to
 * end with. The options are declared first, then parsed, and help and version are answered before
 * any value is looked at. After that the values are checked and copied in turn, and the first
 * problem ends the parse through failure(), whose fresh result carries none of the options
 * gathered so far. Nothing is printed here; the result tells the caller what to do.
 */
#include "app/CommandLine.h"

#include "app/LiveFeedCommandLine.h"
#include "app/StandardError.h"
#include "history/HistoryExport.h"

#include <QCommandLineParser>
#include <QFile>
#include <QFileInfo>

#include <cmath>

namespace relaywatch {

namespace {

constexpr int kBadCommandLine = 2;

// Only the message is escaped, since it may quote an argument holding control characters; the line
// end before the hint is added afterwards and stays a real one. run keeps its default of false,
// which tells the caller to stop.
CommandLineResult failure(const QString& message)
{
    CommandLineResult result;
    result.message = QStringLiteral("rwatch: ") + withControlsEscaped(message)
        + QStringLiteral("\nTry 'rwatch --help' for more information.");
    result.exitCode = kBadCommandLine;
    return result;
}

// Returns an empty text when no problem is found. The order matters: a missing path and a folder
// get their own wording, and only a regular file is opened as a trial. The trial handle closes on
// return, so the file can still change before the replay opens it.
QString captureProblem(const QString& path)
{
    const QFileInfo info(path);
    if (!info.exists())
        return QStringLiteral("capture file %1 does not exist").arg(path);
    if (info.isDir())
        return QStringLiteral("capture file %1 is a folder").arg(path);
    // Opening a FIFO waits for its writer: the capture's own open does not, and says so.
    if (!info.isFile())
        return info.isReadable() ? QString()
                                 : QStringLiteral("cannot read capture file %1").arg(path);
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return QStringLiteral("cannot read capture file %1: %2").arg(path, file.errorString());
    return {};
}

} // namespace

CommandLineResult parseCommandLine(
    const QStringList& arguments, const QProcessEnvironment& environment)
{
    QCommandLineParser parser;
    parser.setApplicationDescription(
        QStringLiteral("Relaywatch: the digipeaters and IGates each APRS station used."));
    // Qt's own options are not taken here (the window system starts after parsing), so the
    // plain help option stands in for addHelpOption() and its --help-all.
    const QCommandLineOption help(QStringList { QStringLiteral("h"), QStringLiteral("help") },
        QStringLiteral("Displays this help."));
    const QCommandLineOption version(QStringList { QStringLiteral("v"), QStringLiteral("version") },
        QStringLiteral("Displays version information."));
    const QCommandLineOption folder(QStringLiteral("folder"),
        QStringLiteral("Keeps rwatch.lst, rwatch.log and the position files in <dir> instead "
                       "of the program's folder (or ~/.local/share/rwatch when the program's "
                       "folder cannot be written)."),
        QStringLiteral("dir"));
    const QCommandLineOption capture(QStringLiteral("capture"),
        QStringLiteral("Replays the TNC2 monitor lines of <file> as received beacons; - reads "
                       "standard input."),
        QStringLiteral("file"));
    // The default is text because it goes through the same conversion and checks as a typed value.
    const QCommandLineOption pace(QStringLiteral("pace"),
        QStringLiteral("Delivers <n> packets per second; 0, the default, as fast as they are "
                       "taken."),
        QStringLiteral("n"), QStringLiteral("0"));
    const QCommandLineOption exitAtEnd(
        QStringLiteral("exit-at-end"), QStringLiteral("Closes when the capture ends."));
    const QCommandLineOption admit(QStringLiteral("admit"),
        QStringLiteral("Records beacons of <call> whatever their path (repeatable)."),
        QStringLiteral("call"));
    const QCommandLineOption tiles(QStringLiteral("tiles"),
        QStringLiteral("Draws the map on tiles from <source>: an http or https address with "
                       "{z}, {x} and {y} for a tile's zoom, column and row (default: "
                       "OpenStreetMap's standard tiles), or an MBTiles file for a map without "
                       "the internet; none draws the grid alone."),
        QStringLiteral("source"), QStringLiteral("https://tile.openstreetmap.org/{z}/{x}/{y}.png"));
    const QCommandLineOption tilesFallback(QStringLiteral("tiles-fallback"),
        QStringLiteral("With --tiles FILE.mbtiles: fetches the tiles the file lacks from <url>, "
                       "a tile address as for --tiles."),
        QStringLiteral("url"));
    const QCommandLineOption tilesAttribution(QStringLiteral("tiles-attribution"),
        QStringLiteral("Shows <text> under the tile server's tiles (default: "
                       "OpenStreetMap's attribution with OpenStreetMap's servers, nothing with "
                       "others; an MBTiles file's tiles show the file's own attribution)."),
        QStringLiteral("text"));
    const QCommandLineOption captureForm(QStringLiteral("capture-form"),
        QStringLiteral("How the capture's packets were heard: auto (the default: a line whose "
                       "path holds a q construct, TCPIP or TCPXX came from the internet, every "
                       "other one was heard on the air), is (all from the internet) or rf (all "
                       "on the air, port 1)."),
        QStringLiteral("form"), QStringLiteral("auto"));
    const QCommandLineOption traceHost(QStringLiteral("trace-host"),
        QStringLiteral("Writes one time-stamped line per host call and event to <file>."),
        QStringLiteral("file"));
    // An option must be added before parse() or it counts as unknown. The help lists options in
    // the order added, which puts the live feed's between --admit and --capture-form.
    parser.addOptions({ help, version, folder, capture, pace, exitAtEnd, admit });
    addLiveFeedOptions(parser);
    const QCommandLineOption exportTo(QStringLiteral("export"),
        QStringLiteral("Writes the relay history of the data folder (rwatch.db and rwatch.lst) "
                       "to <file>, as CSV, GeoJSON or KML by its ending (.csv, .geojson, .kml), "
                       "and ends without opening a window."),
        QStringLiteral("file"));
    parser.addOptions({ captureForm, traceHost, tiles, tilesFallback, tilesAttribution, exportTo });

    // parse() reports a bad option through its return value, where process() would print and end
    // the program itself. It comes before the help check, so --help beside an unknown option gives
    // the error.
    if (!parser.parse(arguments))
        return failure(parser.errorText());

    // Answered ahead of the value checks, so --help together with a wrong --folder still prints
    // the help; exitCode stays 0.
    if (parser.isSet(help)) {
        CommandLineResult result;
        // Without an application object the parser cannot know the program's name.
        result.message = parser.helpText().replace(
            QStringLiteral("<executable_name>"), QStringLiteral("rwatch"));
        return result;
    }
    if (parser.isSet(version)) {
        CommandLineResult result;
        // RELAYWATCH_VERSION must be a string literal: it is joined to the text at compile time.
        result.message = QStringLiteral("rwatch " RELAYWATCH_VERSION);
        return result;
    }
    // A capture file named without --capture ends up here and is refused rather than ignored.
    if (!parser.positionalArguments().isEmpty())
        return failure(
            QStringLiteral("unexpected argument '%1'").arg(parser.positionalArguments().first()));

    CommandLineResult result;
    result.run = true;
    RwatchOptions& options = result.options;

    if (parser.isSet(folder)) {
        options.folder = parser.value(folder);
        // An empty folder in the options means the executable's folder, so an explicit empty value
        // is refused instead of passing for an absent option.
        if (options.folder.isEmpty() || !QFileInfo(options.folder).isDir())
            return failure(
                QStringLiteral("--folder %1 is not an existing folder").arg(options.folder));
    }

    if (parser.isSet(capture)) {
        const QString path = parser.value(capture);
        if (path.isEmpty())
            return failure(QStringLiteral("--capture needs a file name or -"));
        // A lone - stands for standard input and must not be looked up as a file of that name.
        if (path != QLatin1String("-")) {
            if (const QString problem = captureProblem(path); !problem.isEmpty())
                return failure(problem);
        }
        options.captureFile = path.toLocal8Bit().toStdString();
    }

    bool isNumber = false;
    const QString paceText = parser.value(pace);
    options.pace = paceText.toDouble(&isNumber);
    if (!isNumber || !std::isfinite(options.pace) || options.pace < 0)
        return failure(QStringLiteral("--pace wants a number of packets per second >= 0, not '%1'")
                           .arg(paceText));

    options.exitAtEnd = parser.isSet(exitAtEnd);

    const QString form = parser.value(captureForm);
    // Compared exactly, so RF in capitals is refused. Without the option the text is the declared
    // default, auto.
    if (form != QLatin1String("auto") && form != QLatin1String("is") && form != QLatin1String("rf"))
        return failure(QStringLiteral("--capture-form wants auto, is or rf, not '%1'").arg(form));
    options.captureForm = form.toStdString();

    if (parser.isSet(traceHost)) {
        options.traceFile = parser.value(traceHost);
        if (options.traceFile.isEmpty())
            return failure(QStringLiteral("--trace-host needs a file name"));
    }

    // values() gives one entry per --admit in the order given, and none without it, so the loop
    // needs no isSet test.
    for (const QString& call : parser.values(admit)) {
        if (call.trimmed().isEmpty())
            return failure(QStringLiteral("--admit needs a call sign"));
        options.admit.push_back(call.toLocal8Bit().toStdString());
    }

    if (const QString problem = readLiveFeedOptions(parser, environment, options.live);
        !problem.isEmpty())
        return failure(problem);

    if (parser.isSet(exportTo)) {
        options.exportFile = parser.value(exportTo);
        // Only the name's ending is judged here; the file itself is not touched.
        if (!exportFormatFor(options.exportFile.toStdString()))
            return failure(QStringLiteral("--export wants a file ending in .csv, .geojson or "
                                          ".kml, not '%1'")
                               .arg(options.exportFile));
    }

    // Start-up has the map check the address itself (it takes http and https only).
    const QString tileUrl = parser.value(tiles).trimmed();
    // The option has a default address, so an empty text here was typed as such. It is refused
    // because an empty options.tiles means no tiles, which has to be asked for with none.
    if (tileUrl.isEmpty())
        return failure(QStringLiteral("--tiles needs a URL or none"));
    options.tiles = tileUrl == QLatin1String("none") ? QString() : tileUrl;
    options.tilesFallback = parser.value(tilesFallback).trimmed();
    // Without the option the text is empty too, and that is allowed; only isSet tells the two
    // apart.
    if (parser.isSet(tilesFallback) && options.tilesFallback.isEmpty())
        return failure(QStringLiteral("--tiles-fallback needs a URL"));
    // simplified() turns line ends and runs of spaces into single spaces, so the attribution stays
    // on one line.
    options.tilesAttribution = parser.value(tilesAttribution).simplified();
    return result;
}

} // namespace relaywatch
