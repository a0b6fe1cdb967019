#include "host/AddonRegistration.h"

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <system_error>

namespace relaywatch {

namespace {

std::string registrationText(const std::string& applicationFolder)
{
    // Line 2 is for the host, which runs the add-on as "<folder>\rwatch.exe".
    return "Relaywatch\r\n\"" + applicationFolder + "\\rwatch.exe\"\r\nFalse\r\nFalse\r\n";
}

} // namespace

RegistrationOutcome registerAddon(
    const HostSettingsStore& settings, const std::string& applicationFolder, std::string* error)
{
    const std::string hostFolder
        = settings.readText("Peak Systems", "UI-View32", "Program Folder", "");
    if (hostFolder.empty())
        return RegistrationOutcome::NoHostFolder;

    // The setting is a prefix, not a folder to join: it normally ends with a separator.
    const std::filesystem::path path(hostFolder + "rwatch.xtr");
    std::error_code ignored;
    const auto status = std::filesystem::status(path, ignored);
    if (std::filesystem::is_regular_file(status))
        return RegistrationOutcome::AlreadyPresent;
    // Something else of that name (a folder, a device) is neither the file nor replaceable.
    if (std::filesystem::exists(status)) {
        if (error)
            *error = path.string()
                + (std::filesystem::is_directory(status) ? " is a folder, not a file"
                                                         : " is not a regular file");
        return RegistrationOutcome::Failed;
    }

    const std::string text = registrationText(applicationFolder);
    std::ofstream file(path, std::ios::binary | std::ios::trunc);
    if (file)
        file.write(text.data(), static_cast<std::streamsize>(text.size()));
    if (file)
        file.close();
    if (!file) {
        const int cause = errno;
        std::filesystem::remove(path, ignored); // a half-written file would never be rewritten
        if (error)
            *error = "cannot write " + path.string() + ": " + std::strerror(cause);
        return RegistrationOutcome::Failed;
    }
    return RegistrationOutcome::Written;
}

} // namespace relaywatch
