#pragma once

#include "host/com/ComRef.h"
#include "host/com/ComText.h"
#include "host/com/EventDeferral.h"

#include "host/com/WindowsHeaders.h"

#include <oaidl.h>

#include <string>
#include <unordered_map>
#include <vector>

namespace relaywatch {

// One VARIANT that clears what it holds when destroyed.
class ComVariant {
public:
    ComVariant() { VariantInit(&value); }
    ComVariant(const ComVariant&) = delete;
    ComVariant& operator=(const ComVariant&) = delete;
    ~ComVariant() { VariantClear(&value); }

    VARIANT value;
};

// The arguments of one call, in the order the host lists them, each passed by reference to a
// variable of the caller's (VT_BYREF): the host may read and replace them, and the caller
// keeps them alive until the call returns.
class ByRefArguments {
public:
    ByRefArguments& text(ComBstr& value) { return add(VT_BSTR, value.slot()); }
    ByRefArguments& single(float& value) { return add(VT_R4, &value); }
    ByRefArguments& int32(LONG& value) { return add(VT_I4, &value); }
    ByRefArguments& truth(VARIANT_BOOL& value) { return add(VT_BOOL, &value); }
    ByRefArguments& variant(VARIANT& value) { return add(VT_VARIANT, &value); }

    // The arguments as DISPPARAMS takes them: the last one first.
    std::vector<VARIANTARG> lastFirst() const
    {
        return std::vector<VARIANTARG>(m_arguments.rbegin(), m_arguments.rend());
    }

private:
    ByRefArguments& add(VARTYPE type, void* where)
    {
        VARIANTARG argument;
        VariantInit(&argument);
        argument.vt = static_cast<VARTYPE>(type | VT_BYREF);
        argument.byref = where;
        m_arguments.push_back(argument);
        return *this;
    }

    std::vector<VARIANTARG> m_arguments;
};

// An automation object reached through IDispatch. Member ids are asked of the object by name
// (GetIDsOfNames) the first time a member is used, and kept.
// Every call that fails, is refused or raises an exception in the host throws HostCallFailed
// naming the object and the member. Each call to the host is a busy scope of the deferral
// given, so that the host's events arriving meanwhile wait until it has returned.
class DispatchObject {
public:
    // objectName: how failures name the object ("HostMap"). deferral, when given, outlives the
    // object. REQUIRES: object is not null.
    DispatchObject(
        ComRef<IDispatch> object, std::string objectName, EventDeferral* deferral = nullptr);

    IDispatch* get() const { return m_object.get(); }
    const std::string& name() const { return m_name; }
    EventDeferral* deferral() const { return m_deferral; }

    // Calls method member with arguments; the result is not read.
    void call(const char* member, const ByRefArguments& arguments = {});
    // Writes property member (one argument).
    void put(const char* member, const ByRefArguments& argument);
    // Reads property member, converted to type (VT_BSTR, VT_I4, VT_DISPATCH...).
    void get(const char* member, VARTYPE type, ComVariant& result);

    // Releases the object; any later call throws HostCallFailed.
    void release() { m_object.reset(); }

private:
    DISPID memberId(const char* member);
    void invoke(const char* member, WORD flags, const ByRefArguments& arguments, VARIANT* result);
    std::string memberName(const char* member) const { return m_name + "." + member; }

    ComRef<IDispatch> m_object;
    const std::string m_name;
    EventDeferral* const m_deferral;
    std::unordered_map<std::string, DISPID> m_ids;
};

} // namespace relaywatch
