#include "windows/RegistrySettingsStore.h"

#include "host/com/WindowsHeaders.h"

#include <vector>

namespace relaywatch {

std::string RegistrySettingsStore::readText(const std::string& application,
    const std::string& section, const std::string& key, const std::string& defaultValue) const
{
    const std::string path
        = "Software\\VB and VBA Program Settings\\" + application + "\\" + section;
    HKEY opened = nullptr;
    if (RegOpenKeyExA(HKEY_CURRENT_USER, path.c_str(), 0, KEY_QUERY_VALUE, &opened)
        != ERROR_SUCCESS)
        return defaultValue;
    DWORD type = 0;
    DWORD size = 0;
    std::string value = defaultValue;
    if (RegQueryValueExA(opened, key.c_str(), nullptr, &type, nullptr, &size) == ERROR_SUCCESS
        && (type == REG_SZ || type == REG_EXPAND_SZ)) {
        std::vector<char> bytes(size + 1, '\0');
        if (RegQueryValueExA(
                opened, key.c_str(), nullptr, &type, reinterpret_cast<BYTE*>(bytes.data()), &size)
            == ERROR_SUCCESS) {
            std::size_t length = size;
            while (length > 0 && bytes[length - 1] == '\0')
                --length;
            value.assign(bytes.data(), length);
        }
    }
    RegCloseKey(opened);
    return value;
}

} // namespace relaywatch
