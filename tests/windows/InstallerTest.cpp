// The Windows installer, silently (/S) in a fresh Wine prefix: where it puts rwatch.exe (the
// folder asked for, the host's program folder, or the user's own programs folder), the
// Start-menu entry and the uninstaller's entry, and an uninstall that leaves the user's data.
#include "tests/windows/support/RunFolder.h"
#include "tests/windows/support/WindowRun.h"

#include <windows.h>

#include <shlobj.h>

#include <gtest/gtest.h>

#include <string>

using namespace relaywatch;

namespace {

const char kUninstallKey[] = "Software\\Microsoft\\Windows\\CurrentVersion\\Uninstall\\Relaywatch";
// The per-user place where Visual Basic's SaveSetting keeps a program's settings, so the test can
// pose as an installed host by writing one value.
const char kHostSettings[] = "Software\\VB and VBA Program Settings\\Peak Systems\\UI-View32";

// Turns the build's path into one that Windows calls accept under Wine, whose drive Z: is by
// default the Unix root: /out/setup.exe becomes Z:\\out\\setup.exe. A path that already has a
// drive only gets its slashes turned.
std::string installerPath()
{
    std::string path = RELAYWATCH_INSTALLER;
    if (!path.empty() && path[0] == '/')
        path = "Z:" + path;
    for (char& c : path)
        if (c == '/')
            c = '\\';
    return path;
}

// True for folders as well as files; the Start-menu check after the uninstall relies on that.
bool exists(const std::string& path)
{
    return GetFileAttributesA(path.c_str()) != INVALID_FILE_ATTRIBUTES;
}

// Runs command line and waits for it; its exit code, or 999 after a minute.
DWORD runAndWait(std::string command)
{
    STARTUPINFOA startup {};
    startup.cb = sizeof startup;
    PROCESS_INFORMATION process {};
    // No program name is given apart from the command line, so Windows takes it from the first
    // word; callers must quote a path with spaces. The command is a copy, as the call wants a
    // writable buffer.
    if (!CreateProcessA(nullptr, command.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr,
            &startup, &process))
        return 998;
    // Stays 999 when the wait runs out, and 998 above means the process never started, so neither
    // can pass for the 0 the test expects.
    DWORD code = 999;
    if (WaitForSingleObject(process.hProcess, 60000) == WAIT_OBJECT_0)
        GetExitCodeProcess(process.hProcess, &code);
    else
        TerminateProcess(process.hProcess, 999);
    // Both handles belong to the caller of CreateProcess and are closed whether the process ended
    // or was stopped.
    CloseHandle(process.hThread);
    CloseHandle(process.hProcess);
    return code;
}

// Only a plain string value is accepted. One of another type, or too long for the buffer, reads as
// "(missing)", the same as an absent one.
std::string registryText(HKEY root, const char* key, const char* name)
{
    char value[1024] = {};
    DWORD size = sizeof value - 1;
    if (RegGetValueA(root, key, name, RRF_RT_REG_SZ, nullptr, value, &size) != ERROR_SUCCESS)
        return "(missing)";
    return value;
}

bool keyExists(HKEY root, const char* key)
{
    HKEY opened = nullptr;
    if (RegOpenKeyExA(root, key, 0, KEY_READ, &opened) != ERROR_SUCCESS)
        return false;
    RegCloseKey(opened);
    return true;
}

std::string knownFolder(int csidl)
{
    char path[MAX_PATH] = {};
    SHGetFolderPathA(nullptr, csidl, nullptr, SHGFP_TYPE_CURRENT, path);
    return path;
}

// An empty folder stands for a machine without the host, and removes the whole key instead of
// storing an empty value.
void setHostProgramFolder(const std::string& folder)
{
    if (folder.empty()) {
        RegDeleteKeyA(HKEY_CURRENT_USER, kHostSettings);
        return;
    }
    HKEY key = nullptr;
    ASSERT_EQ(RegCreateKeyExA(HKEY_CURRENT_USER, kHostSettings, 0, nullptr, 0, KEY_WRITE, nullptr,
                  &key, nullptr),
        ERROR_SUCCESS);
    // The size of a REG_SZ value includes the closing zero, hence the + 1.
    RegSetValueExA(key, "Program Folder", 0, REG_SZ, reinterpret_cast<const BYTE*>(folder.c_str()),
        static_cast<DWORD>(folder.size() + 1));
    RegCloseKey(key);
}

} // namespace

TEST(InstallerTest, InstallsWhereAskedOrTheHostsFolderAndUninstallsLeavingTheUsersData)
{
    ASSERT_TRUE(exists(installerPath())) << installerPath();
    const std::string hostFolder = makeRunFolder();
    // The space is deliberate work for the installer: /D takes the path without quotes, and the
    // uninstall command must then be quoted.
    const std::string asked = makeRunFolder() + "\\Relay watch";
    const struct {
        const char* name;
        std::string hostSetting; // UI-View32's "Program Folder", with its trailing backslash
        std::string arguments;
        // Written without a trailing backslash. In the second case the setting has one, so the
        // installer must drop it for InstallLocation to match. The first case has the same host
        // setting and shows that /D wins over it.
        std::string expectedFolder;
    } cases[] = {
        { "the folder asked for with /D", hostFolder + "\\", " /D=" + asked, asked },
        { "the host's program folder, offered", hostFolder + "\\", "", hostFolder },
        { "no host: the user's own folder", "", "",
            knownFolder(CSIDL_LOCAL_APPDATA) + "\\Relaywatch" },
    };
    const std::string startMenu = knownFolder(CSIDL_PROGRAMS) + "\\Relaywatch";
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        setHostProgramFolder(c.hostSetting);
        ASSERT_EQ(runAndWait("\"" + installerPath() + "\" /S" + c.arguments), 0u);
        const std::string folder = c.expectedFolder;
        EXPECT_TRUE(exists(folder + "\\rwatch.exe")) << folder;
        EXPECT_TRUE(exists(folder + "\\rwatch-uninstall.exe"));
        EXPECT_TRUE(exists(startMenu + "\\Relaywatch.lnk")) << startMenu;
        EXPECT_EQ(registryText(HKEY_CURRENT_USER, kUninstallKey, "DisplayName"), "Relaywatch?");
        EXPECT_EQ(registryText(HKEY_CURRENT_USER, kUninstallKey, "DisplayVersion"), "1.00");
        EXPECT_EQ(registryText(HKEY_CURRENT_USER, kUninstallKey, "InstallLocation"), folder);
        // The quotes are part of the stored value; without them the space in the first case's
        // folder would split the command.
        EXPECT_EQ(registryText(HKEY_CURRENT_USER, kUninstallKey, "UninstallString"),
            "\"" + folder + "\\rwatch-uninstall.exe\"");

        // What the add-on wrote while it ran, and the host's own files, stay.
        writeFile(folder, "rwatch.lst", "TEST1       \tRLY1,\r\n");
        writeFile(folder, "rwatch.log", "log\r\n");
        writeFile(folder, "rwatch.db", "history");
        // The uninstaller copies itself away and runs from there: wait for its work.
        ASSERT_EQ(runAndWait("\"" + folder + "\\rwatch-uninstall.exe\" /S"), 0u);
        // The exit code alone does not show that the files are gone, so each trace is polled for
        // until it disappears or the time limit passes.
        EXPECT_TRUE(waitUntil([&] { return !exists(folder + "\\rwatch.exe"); }, 30000));
        EXPECT_TRUE(waitUntil([&] { return !keyExists(HKEY_CURRENT_USER, kUninstallKey); }, 30000));
        EXPECT_TRUE(waitUntil([&] { return !exists(startMenu); }, 30000));
        EXPECT_TRUE(waitUntil([&] { return !exists(folder + "\\rwatch-uninstall.exe"); }, 30000));
        // Read only after the waits above, when the uninstaller has done its removing; read
        // earlier, a file about to be deleted would still look kept.
        EXPECT_EQ(readFile(folder + "\\rwatch.lst"), "TEST1       \tRLY1,\r\n");
        EXPECT_EQ(readFile(folder + "\\rwatch.log"), "log\r\n");
        EXPECT_EQ(readFile(folder + "\\rwatch.db"), "history");
    }
    // Removes the host's settings key whichever case ran last, so no later test finds a host
    // folder from this one.
    setHostProgramFolder("");
}
