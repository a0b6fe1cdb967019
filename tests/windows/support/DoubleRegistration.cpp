#include "tests/windows/support/DoubleRegistration.h"

#include <windows.h>

#include <oleauto.h>

// In oleaut32 since Windows Vista; MinGW-w64's headers do not declare it.
extern "C" HRESULT WINAPI RegisterTypeLibForUser(ITypeLib* library, OLECHAR* path, OLECHAR* help);

namespace relaywatch {

namespace {

const wchar_t kClassKey[]
    = L"Software\\Classes\\CLSID\\{33CFA0BD-2826-11D4-82E8-00C0DF464FC9}\\InprocServer32";
const wchar_t kMergedClassKey[] = L"CLSID\\{33CFA0BD-2826-11D4-82E8-00C0DF464FC9}\\InprocServer32";

std::wstring wideProgramFolder()
{
    wchar_t path[MAX_PATH];
    const DWORD length = GetModuleFileNameW(nullptr, path, MAX_PATH);
    std::wstring folder(path, length);
    return folder.substr(0, folder.find_last_of(L"\\/"));
}

bool setValue(HKEY key, const wchar_t* name, const std::wstring& value)
{
    return RegSetValueExW(key, name, 0, REG_SZ, reinterpret_cast<const BYTE*>(value.c_str()),
               static_cast<DWORD>((value.size() + 1) * sizeof(wchar_t)))
        == ERROR_SUCCESS;
}

bool registerClass(HKEY root, const std::wstring& folder)
{
    HKEY key = nullptr;
    if (RegCreateKeyExW(root, kClassKey, 0, nullptr, 0, KEY_WRITE, nullptr, &key, nullptr)
        != ERROR_SUCCESS)
        return false;
    const bool written = setValue(key, nullptr, folder + L"\\HostDouble.dll")
        && setValue(key, L"ThreadingModel", L"Apartment");
    RegCloseKey(key);
    return written;
}

} // namespace

std::string programFolder()
{
    char path[MAX_PATH];
    const DWORD length = GetModuleFileNameA(nullptr, path, MAX_PATH);
    std::string folder(path, length);
    return folder.substr(0, folder.find_last_of("\\/"));
}

std::string registerHostDouble()
{
    const std::wstring folder = wideProgramFolder();
    if (!registerClass(HKEY_CURRENT_USER, folder))
        return "cannot write the class key";
    // Windows sees per-user classes through HKEY_CLASSES_ROOT; Wine (8.0) does not, so there
    // the class goes under the machine's classes, which in a private prefix are ours too.
    HKEY merged = nullptr;
    if (RegOpenKeyExW(HKEY_CLASSES_ROOT, kMergedClassKey, 0, KEY_READ, &merged) == ERROR_SUCCESS)
        RegCloseKey(merged);
    else if (!registerClass(HKEY_LOCAL_MACHINE, folder))
        return "cannot write the class key under HKEY_LOCAL_MACHINE";

    const std::wstring library = folder + L"\\HostDouble.tlb";
    ITypeLib* loaded = nullptr;
    if (FAILED(LoadTypeLibEx(library.c_str(), REGKIND_NONE, &loaded)))
        return "cannot load HostDouble.tlb";
    HRESULT hr = RegisterTypeLibForUser(loaded, const_cast<wchar_t*>(library.c_str()), nullptr);
    if (FAILED(hr))
        hr = RegisterTypeLib(loaded, const_cast<wchar_t*>(library.c_str()), nullptr);
    loaded->Release();
    return SUCCEEDED(hr) ? std::string() : "cannot register HostDouble.tlb";
}

} // namespace relaywatch
