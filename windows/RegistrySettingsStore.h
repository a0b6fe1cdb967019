#pragma once

#include "host/AddonRegistration.h"

namespace relaywatch {

// The host's per-user settings store on Windows: HKEY_CURRENT_USER\Software\VB and VBA Program
// Settings\<application>\<section>, value <key>, a text.
class RegistrySettingsStore : public HostSettingsStore {
public:
    std::string readText(const std::string& application, const std::string& section,
        const std::string& key, const std::string& defaultValue) const override;
};

} // namespace relaywatch
