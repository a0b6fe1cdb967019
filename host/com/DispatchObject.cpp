/*
 * Reaches an automation object's members by name. Methods, property writes and property reads all
 * go through invoke(), which finds the member's id, puts the arguments in COM's order and makes
 * the call inside a busy scope. A failed HRESULT becomes an exception naming object and member.
 */
#include "host/com/DispatchObject.h"

#include "host/HostErrors.h"
#include "host/com/ComFailure.h"

namespace relaywatch {

DispatchObject::DispatchObject(
    ComRef<IDispatch> object, std::string objectName, EventDeferral* deferral)
    : m_object(std::move(object))
    , m_name(std::move(objectName))
    , m_deferral(deferral)
{
}

DISPID DispatchObject::memberId(const char* member)
{
    if (const auto known = m_ids.find(member); known != m_ids.end())
        return known->second;
    const ComBstr wide { std::string_view(member) };
    LPOLESTR names[] = { wide.get() };
    DISPID id = DISPID_UNKNOWN;
    const EventDeferral::Scope call(m_deferral);
    const HRESULT hr = m_object->GetIDsOfNames(IID_NULL, names, 1, LOCALE_USER_DEFAULT, &id);
    if (FAILED(hr))
        throwHostCallFailed(memberName(member), hr);
    // Only a successful lookup is kept, so a name that failed is asked for again next time.
    m_ids.emplace(member, id);
    return id;
}

void DispatchObject::invoke(
    const char* member, WORD flags, const ByRefArguments& arguments, VARIANT* result)
{
    // Checked before memberId(), which uses m_object without a check when the name is not yet
    // known.
    if (!m_object)
        throw HostCallFailed(memberName(member) + ": the object has been released");
    const DISPID id = memberId(member);
    // DrawLine's six arguments arrive as x1 to style and leave with style at index 0 and x1 at
    // index 5.
    std::vector<VARIANTARG> values = arguments.lastFirst();
    // Declared outside the if block because parameters points to it until Invoke returns.
    DISPID putId = DISPID_PROPERTYPUT;
    DISPPARAMS parameters {};
    parameters.rgvarg = values.empty() ? nullptr : values.data();
    parameters.cArgs = static_cast<UINT>(values.size());
    if (flags & DISPATCH_PROPERTYPUT) {
        // The value written is the one named argument of a property write.
        parameters.rgdispidNamedArgs = &putId;
        parameters.cNamedArgs = 1;
    }
    EXCEPINFO exception {};
    UINT badArgument = 0;
    HRESULT hr;
    {
        const EventDeferral::Scope call(m_deferral);
        hr = m_object->Invoke(id, IID_NULL, LOCALE_USER_DEFAULT, flags, &parameters, result,
            &exception, &badArgument);
    }
    if (FAILED(hr))
        throwHostCallFailed(memberName(member), hr, &exception);
}

void DispatchObject::call(const char* member, const ByRefArguments& arguments)
{
    // Takes whatever the method returns, so that a returned string or object is freed here.
    ComVariant ignored;
    invoke(member, DISPATCH_METHOD, arguments, &ignored.value);
}

void DispatchObject::put(const char* member, const ByRefArguments& argument)
{
    invoke(member, DISPATCH_PROPERTYPUT, argument, nullptr);
}

void DispatchObject::get(const char* member, VARTYPE type, ComVariant& result)
{
    // Invoke overwrites the result without freeing it, so an earlier value has to be cleared
    // first.
    VariantClear(&result.value);
    invoke(member, DISPATCH_PROPERTYGET | DISPATCH_METHOD, {}, &result.value);
    if (result.value.vt == type)
        return;
    // Converts in place: an Admit of 7 returned as VT_I2 becomes 7 as VT_I4.
    const HRESULT hr = VariantChangeType(&result.value, &result.value, 0, type);
    if (FAILED(hr))
        throwHostCallFailed(memberName(member), hr);
}

} // namespace relaywatch
