#pragma once

#include <string>

namespace relaywatch {

// The host's per-user settings store, read for one text value.
class HostSettingsStore {
public:
    virtual ~HostSettingsStore() = default;
    // The value of key in section of application, or defaultValue when it is missing.
    virtual std::string readText(const std::string& application, const std::string& section,
        const std::string& key, const std::string& defaultValue) const = 0;
};

enum class RegistrationOutcome {
    NoHostFolder, // the host's program folder is not set for this user
    AlreadyPresent, // the registration file exists and was left untouched
    Written, // the registration file was created
    Failed, // it could not be created; error says why
};

// Makes sure the host's program folder holds "rwatch.xtr" naming this add-on: reads the host's
// "Program Folder" setting and, when it is set and the file is missing, writes the file's four
// lines. applicationFolder is the folder of the add-on's executable. A folder or any other
// entry that is not a regular file in the file's place is Failed. On Failed, error (when
// given) holds the reason; nothing else is changed.
RegistrationOutcome registerAddon(const HostSettingsStore& settings,
    const std::string& applicationFolder, std::string* error = nullptr);

} // namespace relaywatch
