/*
 * Registers one form of the host double in the registry, so that COM creates that form and not the
 * other. registerHostDouble first writes the class for the current user, checks through the merged
 * view of HKEY_CLASSES_ROOT whether it is seen, falls back to the machine's classes, and last
 * registers the type library. Paths come from the folder of the running program, so the double's
 * files must lie beside it.
 */
#include "tests/windows/support/DoubleRegistration.h"

#include <windows.h>

#include <oleauto.h>

// In oleaut32 since Windows Vista; MinGW-w64's headers do not declare it.
extern "C" HRESULT WINAPI RegisterTypeLibForUser(ITypeLib* library, OLECHAR* path, OLECHAR* help);

namespace relaywatch {

namespace {

// The same path serves under HKEY_CURRENT_USER and HKEY_LOCAL_MACHINE; kMergedClassKey names the
// class as HKEY_CLASSES_ROOT shows it.
const wchar_t kUserClassKey[] = L"Software\\Classes\\CLSID\\{33CFA0BD-2826-11D4-82E8-00C0DF464FC9}";
const wchar_t kMergedClassKey[] = L"CLSID\\{33CFA0BD-2826-11D4-82E8-00C0DF464FC9}";

std::wstring wideProgramFolder()
{
    wchar_t path[MAX_PATH];
    const DWORD length = GetModuleFileNameW(nullptr, path, MAX_PATH);
    std::wstring folder(path, length);
    return folder.substr(0, folder.find_last_of(L"\\/"));
}

bool setValue(HKEY key, const wchar_t* name, const std::wstring& value)
{
    // REG_SZ data counts its closing zero, in bytes: a value of 3 characters is written as (3 + 1)
    // * 2 = 8 bytes.
    return RegSetValueExW(key, name, 0, REG_SZ, reinterpret_cast<const BYTE*>(value.c_str()),
               static_cast<DWORD>((value.size() + 1) * sizeof(wchar_t)))
        == ERROR_SUCCESS;
}

const wchar_t* serverKey(HostDoubleForm form)
{
    return form == HostDoubleForm::InProcess ? L"InprocServer32" : L"LocalServer32";
}

HostDoubleForm otherForm(HostDoubleForm form)
{
    return form == HostDoubleForm::InProcess ? HostDoubleForm::OutOfProcess
                                             : HostDoubleForm::InProcess;
}

// Writes the class's server key under root and removes the other form's.
bool registerClass(HKEY root, HostDoubleForm form, const std::wstring& folder)
{
    const std::wstring classKey = kUserClassKey;
    // The result is not looked at, since the other form's key is often not there.
    RegDeleteKeyW(root, (classKey + L"\\" + serverKey(otherForm(form))).c_str());
    HKEY key = nullptr;
    if (RegCreateKeyExW(root, (classKey + L"\\" + serverKey(form)).c_str(), 0, nullptr, 0,
            KEY_WRITE, nullptr, &key, nullptr)
        != ERROR_SUCCESS)
        return false;
    // The key's default value names the server. A local server's value is a command line, so its
    // path is quoted against spaces; the DLL's is a plain path.
    const bool written = form == HostDoubleForm::InProcess
        ? setValue(key, nullptr, folder + L"\\HostDouble.dll")
            && setValue(key, L"ThreadingModel", L"Apartment")
        : setValue(key, nullptr, L"\"" + folder + L"\\HostDoubleServer.exe\"");
    RegCloseKey(key);
    return written;
}

// True when this form is visible and the other is not. Both matter: with CLSCTX_ALL a leftover key
// of the other form could be the one that COM picks.
bool classesSee(HostDoubleForm form)
{
    const std::wstring classKey = kMergedClassKey;
    HKEY key = nullptr;
    const bool found = RegOpenKeyExW(HKEY_CLASSES_ROOT,
                           (classKey + L"\\" + serverKey(form)).c_str(), 0, KEY_READ, &key)
        == ERROR_SUCCESS;
    if (found)
        RegCloseKey(key);
    HKEY other = nullptr;
    const bool otherFound
        = RegOpenKeyExW(HKEY_CLASSES_ROOT, (classKey + L"\\" + serverKey(otherForm(form))).c_str(),
              0, KEY_READ, &other)
        == ERROR_SUCCESS;
    if (otherFound)
        RegCloseKey(other);
    return found && !otherFound;
}

} // namespace

const char* formName(HostDoubleForm form)
{
    return form == HostDoubleForm::InProcess ? "in process" : "out of process";
}

std::string programFolder()
{
    char path[MAX_PATH];
    const DWORD length = GetModuleFileNameA(nullptr, path, MAX_PATH);
    std::string folder(path, length);
    return folder.substr(0, folder.find_last_of("\\/"));
}

std::string registerHostDouble(HostDoubleForm form)
{
    const std::wstring folder = wideProgramFolder();
    if (!registerClass(HKEY_CURRENT_USER, form, folder))
        return "cannot write the class key";
    // Windows sees per-user classes through HKEY_CLASSES_ROOT; Wine (8.0) does not, so there
    // the class goes under the machine's classes, which in a private prefix are ours too.
    if (!classesSee(form) && !registerClass(HKEY_LOCAL_MACHINE, form, folder))
        return "cannot write the class key under HKEY_LOCAL_MACHINE";
    // Checked again after the fallback, because a successful write does not prove that COM's view
    // shows this form alone.
    if (!classesSee(form))
        return std::string("the class is not seen registered ") + formName(form);

    const std::wstring library = folder + L"\\HostDouble.tlb";
    ITypeLib* loaded = nullptr;
    // REGKIND_NONE loads the library without registering it; that is left to the calls below.
    if (FAILED(LoadTypeLibEx(library.c_str(), REGKIND_NONE, &loaded)))
        return "cannot load HostDouble.tlb";
    HRESULT hr = RegisterTypeLibForUser(loaded, const_cast<wchar_t*>(library.c_str()), nullptr);
    // Machine-wide registration is tried only if the one for the user fails.
    if (FAILED(hr))
        hr = RegisterTypeLib(loaded, const_cast<wchar_t*>(library.c_str()), nullptr);
    // Both attempts use the loaded library, so it is released after them.
    loaded->Release();
    return SUCCEEDED(hr) ? std::string() : "cannot register HostDouble.tlb";
}

} // namespace relaywatch
