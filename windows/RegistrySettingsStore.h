#pragma once

#include "host/AddonRegistration.h"

namespace relaywatch {

// The host's per-user settings store on Windows: HKEY_CURRENT_USER\Software\VB and VBA Program
// Settings\<application>\<section>, value <key>, a text. The add-on keeps its own settings
// there too, under application "rwatch".
class RegistrySettingsStore : public HostSettingsStore {
public:
    std::string readText(const std::string& application, const std::string& section,
        const std::string& key, const std::string& defaultValue) const override;
    // Sets the value (creating the keys); false when it could not be written.
    bool writeText(const std::string& application, const std::string& section,
        const std::string& key, const std::string& value);
};

} // namespace relaywatch
