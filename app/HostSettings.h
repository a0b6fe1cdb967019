#pragma once

#include "host/AddonRegistration.h"

namespace relaywatch {

// The host's per-user settings store through QSettings.
//
// On Windows this is the registry key under HKEY_CURRENT_USER in which the host keeps its
// settings ("Software\VB and VBA Program Settings\<application>\<section>", value <key>). On
// other platforms it is the per-user QSettings file of organisation <application> and
// application <section>, with the key "<section>/<key>".
class QtHostSettingsStore : public HostSettingsStore {
public:
    std::string readText(const std::string& application, const std::string& section,
        const std::string& key, const std::string& defaultValue) const override;
};

} // namespace relaywatch
