#pragma once

#include <windows.h>

#include <unknwn.h>

namespace relaywatch {

// {33CFA0BD-2826-11D4-82E8-00C0DF464FC9}, the class the double stands in for.
inline constexpr GUID kDoubleApplicationClass
    = { 0x33CFA0BD, 0x2826, 0x11D4, { 0x82, 0xE8, 0x00, 0xC0, 0xDF, 0x46, 0x4F, 0xC9 } };

// The class factory of the double's application. In process every CreateInstance makes a new
// application; the local server hands every client the one application it runs, as a host
// application does (so a test can hold it beside the add-on and command it).
class DoubleFactory final : public IClassFactory {
public:
    explicit DoubleFactory(bool oneApplication)
        : m_oneApplication(oneApplication)
    {
    }

    HRESULT STDMETHODCALLTYPE QueryInterface(REFIID iid, void** object) override;
    // The factory is static: counting its references would change nothing.
    ULONG STDMETHODCALLTYPE AddRef() override { return 2; }
    ULONG STDMETHODCALLTYPE Release() override { return 1; }
    HRESULT STDMETHODCALLTYPE CreateInstance(IUnknown* outer, REFIID iid, void** object) override;
    HRESULT STDMETHODCALLTYPE LockServer(BOOL) override { return S_OK; }

private:
    const bool m_oneApplication;
};

} // namespace relaywatch
