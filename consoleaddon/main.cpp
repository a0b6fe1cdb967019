// rwatch-console: the add-on on Windows without its window, connected to the running host
// through its COM automation objects. Ends when the host closes, saving the station list.
#include "consoleaddon/ConsoleAddon.h"
#include "host/HostErrors.h"
#include "host/com/ComHostApplication.h"
#include "positions/PositionDatabase.h"

#include "host/com/WindowsHeaders.h"

#include <cstdlib>
#include <exception>
#include <iostream>
#include <memory>
#include <optional>
#include <string>

using namespace relaywatch;

namespace {

struct Options {
    std::string folder;
    std::string select;
    bool showMap = false;
    bool logHeaders = false;
};

const char kUsage[]
    = "usage: rwatch-console [--folder DIR] [--select CALLSIGN] [--show-map] [--log]\n"
      "  --folder DIR       the application folder (rwatch.lst, STNPOS.OUT,\n"
      "                     STNPOS.ALI); the program's own folder by default\n"
      "  --select CALLSIGN  the station whose row is plotted on map events\n"
      "  --show-map         show the host's map and plot the selection at start\n"
      "  --log              log packet headers to rwatch.log\n";

// "C:\Tools\rwatch-console.exe" gives "C:\Tools". For a program in a drive's root the cut leaves
// "C:", which alone would mean the current folder of that drive.
std::string programFolder()
{
    char path[MAX_PATH];
    const DWORD length = GetModuleFileNameA(nullptr, path, MAX_PATH);
    std::string folder(path, length);
    const std::size_t slash = folder.find_last_of("\\/");
    folder.resize(slash == std::string::npos ? 0 : slash);
    // A drive's root keeps its separator.
    if (folder.size() == 2 && folder[1] == ':')
        folder += '\\';
    return folder;
}

// Gives nothing when an argument is not understood. An option that lacks its value, such as a
// final "--select", fails the i + 1 < argc test and ends up there too.
std::optional<Options> parse(int argc, char** argv)
{
    Options options;
    for (int i = 1; i < argc; ++i) {
        const std::string argument = argv[i];
        if (argument == "--folder" && i + 1 < argc) {
            options.folder = argv[++i];
        } else if (argument == "--select" && i + 1 < argc) {
            options.select = argv[++i];
        } else if (argument == "--show-map") {
            options.showMap = true;
        } else if (argument == "--log") {
            options.logHeaders = true;
        } else if (argument == "--help") {
            std::cout << kUsage;
            std::exit(0);
        } else {
            std::cerr << "rwatch-console: unknown argument " << argument << "\n" << kUsage;
            return std::nullopt;
        }
    }
    if (options.folder.empty())
        options.folder = programFolder();
    // Paths are later made by adding a backslash and a file name, so trailing separators go:
    // "D:\data\" becomes "D:\data". Stopping at three characters keeps "C:\" whole.
    while (options.folder.size() > 3
        && (options.folder.back() == '\\' || options.folder.back() == '/'))
        options.folder.pop_back();
    return options;
}

// COM for this thread as a single-threaded apartment, for as long as it lives.
class Apartment {
public:
    Apartment()
        : m_result(CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED))
    {
    }
    // Each successful CoInitializeEx needs its own CoUninitialize, including one that found COM
    // already initialised; a failed one must have none.
    ~Apartment()
    {
        if (SUCCEEDED(m_result))
            CoUninitialize();
    }
    HRESULT result() const { return m_result; }

private:
    HRESULT m_result;
};

// In a single-threaded apartment, COM delivers calls from other apartments through the message
// queue, so host events depend on this loop running.
void pumpUntilQuit()
{
    MSG message;
    // GetMessageA returns 0 for the quit message and -1 for an error; comparing with > 0 ends the
    // loop on both.
    while (GetMessageA(&message, nullptr, 0, 0) > 0) {
        TranslateMessage(&message);
        DispatchMessageA(&message);
    }
}

} // namespace

int main(int argc, char** argv)
{
    const std::optional<Options> options = parse(argc, argv);
    // Exit codes: 2 for bad arguments, 1 for a failed start, run or save, 0 otherwise.
    if (!options)
        return 2;
    // Flushes after every output, so a program reading through a pipe sees each line at once.
    std::cout.setf(std::ios::unitbuf);

    // Declared before host, so that COM is shut down only after the host's objects have been
    // released, on early returns too.
    Apartment apartment;
    if (FAILED(apartment.result())) {
        std::cerr << "rwatch-console: COM could not be initialised\n";
        return 1;
    }

    std::unique_ptr<ComHostApplication> host;
    try {
        host = std::make_unique<ComHostApplication>();
    } catch (const HostCallFailed& failure) {
        std::cerr << "rwatch-console: cannot start: " << failure.what() << "\n";
        return 1;
    }

    PositionDatabase positions(options->folder);
    int exitCode = 0;
    {
        // The inner block destroys the add-on, which holds references to the host and the
        // positions, before host.reset() below. PostQuitMessage queues the message that ends
        // pumpUntilQuit.
        ConsoleAddon addon(*host, positions, options->folder, options->select, options->logHeaders,
            std::cout, [] { PostQuitMessage(0); });
        try {
            addon.startUp();
            if (options->showMap)
                addon.showMapAndPlot();
            pumpUntilQuit();
            // Comes before shutDown, so a failure thrown here reaches the handlers below, which
            // save without calling the host.
            host->rethrowEventFailure();
            if (!addon.shutDown())
                exitCode = 1;
        } catch (const HostCallFailed& failure) {
            // The host is gone, but what was recorded is not: save it without the host.
            std::cerr << "rwatch-console: a call to the host failed: " << failure.what()
                      << "\nRelaywatch ends.\n";
            // The result can be ignored because the exit code is 1 either way. Nothing is written
            // if shutDown had already tried to save.
            addon.saveWithoutHost();
            exitCode = 1;
        } catch (const std::exception& failure) {
            // Whatever else went wrong, what was recorded is saved.
            std::cerr << "rwatch-console: " << failure.what() << "\nRelaywatch ends.\n";
            addon.saveWithoutHost();
            exitCode = 1;
        }
    }
    // The add-on has let go of the host's events; now the host's objects go.
    host.reset();
    return exitCode;
}
