/*
 * Reads and writes text values under the current user's registry hive, opening and closing the key
 * within each call, so no handle outlives it. Reading falls back to the caller's default, while
 * writing reports failure through its result.
 */
#include "windows/RegistrySettingsStore.h"

#include "host/com/WindowsHeaders.h"

#include <vector>

namespace relaywatch {

namespace {

std::string keyPath(const std::string& application, const std::string& section)
{
    return "Software\\VB and VBA Program Settings\\" + application + "\\" + section;
}

} // namespace

std::string RegistrySettingsStore::readText(const std::string& application,
    const std::string& section, const std::string& key, const std::string& defaultValue) const
{
    const std::string path = keyPath(application, section);
    HKEY opened = nullptr;
    if (RegOpenKeyExA(HKEY_CURRENT_USER, path.c_str(), 0, KEY_QUERY_VALUE, &opened)
        != ERROR_SUCCESS)
        return defaultValue;
    DWORD type = 0;
    DWORD size = 0;
    std::string value = defaultValue;
    // The first query fetches only type and size. A missing value or one that is not text leaves
    // the default in place, but a stored empty text is returned as empty.
    if (RegQueryValueExA(opened, key.c_str(), nullptr, &type, nullptr, &size) == ERROR_SUCCESS
        && (type == REG_SZ || type == REG_EXPAND_SZ)) {
        std::vector<char> bytes(size + 1, '\0');
        if (RegQueryValueExA(
                opened, key.c_str(), nullptr, &type, reinterpret_cast<BYTE*>(bytes.data()), &size)
            == ERROR_SUCCESS) {
            // The stored size normally counts the terminator, though a writer may have left it
            // out. "abc" stored as 4 bytes is cut to length 3.
            std::size_t length = size;
            while (length > 0 && bytes[length - 1] == '\0')
                --length;
            value.assign(bytes.data(), length);
        }
    }
    RegCloseKey(opened);
    return value;
}

bool RegistrySettingsStore::writeText(const std::string& application, const std::string& section,
    const std::string& key, const std::string& value)
{
    HKEY opened = nullptr;
    if (RegCreateKeyExA(HKEY_CURRENT_USER, keyPath(application, section).c_str(), 0, nullptr, 0,
            KEY_SET_VALUE, nullptr, &opened, nullptr)
        != ERROR_SUCCESS)
        return false;
    // The size of a REG_SZ value must include its terminating null, hence the + 1.
    const bool written
        = RegSetValueExA(opened, key.c_str(), 0, REG_SZ,
              reinterpret_cast<const BYTE*>(value.c_str()), static_cast<DWORD>(value.size() + 1))
        == ERROR_SUCCESS;
    RegCloseKey(opened);
    return written;
}

} // namespace relaywatch
