// rwatch.exe: the add-on's window on Windows, connected to the running host through its COM
// automation objects. Ends when the window closes (File > Exit, its frame, the host closing,
// the session ending), saving the station list.
#include "addon/AddonCore.h"
#include "history/BackgroundHistory.h"
#include "history/HistoryStorage.h"
#include "host/com/ComFailure.h"
#include "host/com/ComHostApplication.h"
#include "positions/PositionDatabase.h"
#include "windows/DetailsDialog.h"
#include "windows/Form1View.h"
#include "windows/HostText.h"
#include "windows/RegistrySettingsStore.h"
#include "windows/Win32BackgroundWork.h"
#include "windows/Win32Clock.h"
#include "windows/Win32ErrorReporter.h"
#include "windows/Win32HeaderLog.h"
#include "windows/Win32ListFileStore.h"

#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>

using namespace relaywatch;

namespace {

// For tests only: Timer1's interval in milliseconds instead of the usual minute, so that a
// test sees ticks without waiting for them.
const char kTestTimer1Variable[] = "RELAYWATCH_TEST_TIMER1_MS";

unsigned timer1Interval()
{
    const char* test = std::getenv(kTestTimer1Variable);
    if (test) {
        const long milliseconds = std::strtol(test, nullptr, 10);
        if (milliseconds > 0)
            return static_cast<unsigned>(milliseconds);
    }
    return AddonCore::kTimerInterval;
}

// At most this much of relay history is lost when the program is killed.
constexpr unsigned kHistoryFlushMilliseconds = 500;

// The folder of the running executable, without a trailing separator except at a drive's
// root.
std::string programFolder()
{
    char path[MAX_PATH];
    const DWORD length = GetModuleFileNameA(nullptr, path, MAX_PATH);
    std::string folder(path, length);
    const std::size_t slash = folder.find_last_of("\\/");
    folder.resize(slash == std::string::npos ? 0 : slash);
    if (folder.size() == 2 && folder[1] == ':')
        folder += '\\';
    return folder;
}

// COM for this thread as a single-threaded apartment, for as long as it lives.
class Apartment {
public:
    Apartment()
        : m_result(CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED))
    {
    }
    ~Apartment()
    {
        if (SUCCEEDED(m_result))
            CoUninitialize();
    }
    HRESULT result() const { return m_result; }

private:
    HRESULT m_result;
};

// A console's Ctrl+C, Ctrl+Break or close, and the session's end as a console sees it: the
// window is asked to save and close. For the kinds after which Windows ends the process when
// the handler returns, the handler waits (a few seconds at most) until the list is saved.
Form1Window* g_window = nullptr;
HANDLE g_finished = nullptr;

BOOL WINAPI consoleControl(DWORD kind)
{
    if (!g_window)
        return FALSE;
    g_window->postSessionEnding();
    if (kind == CTRL_CLOSE_EVENT || kind == CTRL_LOGOFF_EVENT || kind == CTRL_SHUTDOWN_EVENT)
        WaitForSingleObject(g_finished, 4500);
    return TRUE;
}

// Says why the program could not start: on standard error and in a box, as nobody may be
// looking at the former.
void tellStartFailure(const std::string& text)
{
    Win32ErrorReporter().report(text);
    MessageBoxW(nullptr, hostTextToWide(text).c_str(), hostTextToWide(AddonCore::kTitle).c_str(),
        MB_OK | MB_ICONSTOP);
}

int run(HINSTANCE instance)
{
    if (!Form1Window::registerClasses(instance) || !DetailsDialog::registerClass(instance)) {
        tellStartFailure("cannot start: the window classes could not be registered");
        return 1;
    }
    const std::string folder = programFolder();
    RegistrySettingsStore settings;
    Win32ListFileStore listStore(folder);
    Win32HeaderLog headerLog(folder);
    Win32Clock clock;
    Win32ErrorReporter errors;
    Win32BackgroundWork background(instance);
    PositionDatabase positions(folder);
    // Relay history in rwatch.db beside the list where the build keeps it (with SQLite), else
    // for this run only; either way said once where errors go, and the list never affected.
    // Counted on a thread of its own: the window's thread only hands the beacons over.
    BackgroundHistory history;
    {
        OpenedHistoryStore opened
            = openHistoryStore(std::filesystem::path(folder) / kHistoryFileName);
        if (!opened.notice.empty())
            errors.report(opened.notice);
        history.attachStore(std::move(opened.store),
            [&errors](const std::string& notice) { errors.report(notice); });
    }

    Form1View view(instance, timer1Interval());
    if (!view.window().handle()) {
        tellStartFailure("cannot start: the window could not be created: "
            + hresultText(HRESULT_FROM_WIN32(GetLastError())));
        return 1;
    }
    AddonSetup setup;
    setup.createHost = [&view] {
        auto host = std::make_unique<ComHostApplication>();
        view.setEventDeferral(&host->eventDeferral());
        return std::unique_ptr<HostApplication>(std::move(host));
    };
    setup.registerAddon = [&settings](const std::string& applicationFolder, std::string* error) {
        return registerAddon(settings, applicationFolder, error);
    };
    setup.applicationFolder = folder;
    setup.positions = &positions;
    setup.background = &background;
    setup.listStore = &listStore;
    setup.headerLog = &headerLog;
    setup.clock = &clock;
    setup.errors = &errors;
    setup.history = &history;

    int exitCode = 0;
    {
        AddonCore core(setup, view);
        view.attach(core);
        view.rememberFilterIn(settings);
        view.setHistory(&history, kHistoryFlushMilliseconds);
        std::string error;
        if (!core.startUp(error)) {
            view.setEventDeferral(nullptr);
            tellStartFailure(error);
            return 1;
        }
        g_window = &view.window();
        view.window().show();

        MSG message;
        BOOL got;
        while ((got = GetMessageW(&message, nullptr, 0, 0)) > 0) {
            if (view.window().translateDialogMessage(message))
                continue;
            TranslateMessage(&message);
            DispatchMessageW(&message);
        }
        const int loopCode = got == 0 ? static_cast<int>(message.wParam) : 1;
        // A loop ended some other way (a quit without closing) still saves what it holds.
        core.unload(AddonCore::UnloadReason::SessionEnd);
        history.flushAndWait();
        exitCode = loopCode != 0 ? loopCode : core.exitStatus();
        g_window = nullptr;
        // The host goes with the core.
        view.setEventDeferral(nullptr);
        view.setHistory(nullptr, 0);
    }
    // The core has let go of the host; now the window goes.
    view.window().destroy();
    return exitCode;
}

} // namespace

int WINAPI wWinMain(HINSTANCE instance, HINSTANCE, PWSTR, int)
{
    Apartment apartment;
    if (FAILED(apartment.result())) {
        tellStartFailure("cannot start: COM could not be initialised");
        return 1;
    }
    g_finished = CreateEventW(nullptr, TRUE, FALSE, nullptr);
    SetConsoleCtrlHandler(consoleControl, TRUE);
    const int exitCode = run(instance);
    SetEvent(g_finished);
    return exitCode;
}
