#pragma once

#include <windows.h>

#include <oaidl.h>

#include <string>
#include <vector>

namespace relaywatch {

// The double's type library: the registered one, or else HostDouble.tlb beside the DLL.
// nullptr when neither loads. Not referenced for the caller.
ITypeLib* doubleTypeLibrary();

// Live objects of the double, for DllCanUnloadNow.
extern long g_liveObjects;
// Called when the last live object is gone (the local server then ends); may be null.
extern void (*g_lastObjectGone)();
// The module the double is in: its DLL, or the local server's program. Set by the entry point;
// HostDouble.tlb is looked for beside it.
extern HMODULE g_doubleModule;

// An automation object of the double: IDispatch over its interface's type information, with
// every call checked and recorded by the object's member handler.
class DoubleDispatch : public IDispatch {
public:
    HRESULT STDMETHODCALLTYPE QueryInterface(REFIID iid, void** object) override;
    ULONG STDMETHODCALLTYPE AddRef() override;
    ULONG STDMETHODCALLTYPE Release() override;
    HRESULT STDMETHODCALLTYPE GetTypeInfoCount(UINT* count) override;
    HRESULT STDMETHODCALLTYPE GetTypeInfo(UINT index, LCID locale, ITypeInfo** info) override;
    HRESULT STDMETHODCALLTYPE GetIDsOfNames(
        REFIID iid, LPOLESTR* names, UINT count, LCID locale, DISPID* ids) override;
    HRESULT STDMETHODCALLTYPE Invoke(DISPID id, REFIID iid, LCID locale, WORD flags,
        DISPPARAMS* parameters, VARIANT* result, EXCEPINFO* exception, UINT* badArgument) override;

protected:
    DoubleDispatch(const IID& iid, std::string name);
    virtual ~DoubleDispatch();

    // Handles one call of member. The caller has recorded nothing yet.
    virtual HRESULT invokeMember(const std::string& member, WORD flags, DISPPARAMS& parameters,
        VARIANT* result, EXCEPINFO* exception)
        = 0;
    // Another interface the object answers QueryInterface for, or nullptr.
    virtual void* otherInterface(REFIID) { return nullptr; }
    // Called once the last reference is gone, before the object is destroyed.
    virtual void lastRelease() { }

    // Checks the arguments against expected and records the call as "Object.member(...)".
    // Returns S_OK, DISP_E_TYPEMISMATCH (recorded as a type error) or, for a member told to
    // fail, DISP_E_EXCEPTION.
    HRESULT checkAndRecord(const std::string& member, const std::string& how,
        DISPPARAMS& parameters, const std::vector<std::string>& expected, EXCEPINFO* exception);

    const std::string m_name;

private:
    ULONG m_references = 1;
    const IID m_iid;
    ITypeInfo* m_info = nullptr;
};

} // namespace relaywatch
