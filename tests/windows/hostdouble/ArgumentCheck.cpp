/*
 * Turns the arguments of an IDispatch call into readable text and compares their types with an
 * expected list. checkArguments walks the DISPPARAMS in caller order, and for each argument
 * describeArgument joins the type text from argumentType with a value. To get that value, valueOf
 * or the variant's by-reference pointer supplies an address, and valueText reads it according to
 * the type code. The functions share no state; the results are plain strings.
 */
#include "tests/windows/hostdouble/ArgumentCheck.h"

#include <windows.h>

#include <cstdio>

namespace relaywatch {

namespace {

std::string typeName(VARTYPE type)
{
    switch (type & VT_TYPEMASK) {
    case VT_EMPTY:
        return "EMPTY";
    case VT_BSTR:
        return "BSTR";
    case VT_R4:
        return "R4";
    case VT_R8:
        return "R8";
    case VT_I2:
        return "I2";
    case VT_I4:
        return "I4";
    case VT_UI4:
        return "UI4";
    case VT_INT:
        return "INT";
    case VT_BOOL:
        return "BOOL";
    case VT_DISPATCH:
        return "DISPATCH";
    case VT_VARIANT:
        return "VARIANT";
    default:
        // Types without a name here still give distinct text: VT_DATE, which is 7, becomes "VT7".
        return "VT" + std::to_string(type & VT_TYPEMASK);
    }
}

std::string quoted(const std::string& bytes)
{
    std::string text = "\"";
    // The unsigned type keeps bytes from 0x80 up positive, so %02X prints exactly two digits.
    // Quotes and backslashes are escaped too, so a quote inside the text reads \x22 and cannot be
    // taken for the closing one.
    for (const unsigned char c : bytes) {
        if (c >= 0x20 && c < 0x7F && c != '\\' && c != '"') {
            text += static_cast<char>(c);
        } else {
            char escape[8];
            std::snprintf(escape, sizeof escape, "\\x%02X", c);
            text += escape;
        }
    }
    return text + "\"";
}

// The value at where, of the type type (without VT_BYREF).
std::string valueText(VARTYPE type, const void* where)
{
    char number[64];
    switch (type) {
    case VT_BSTR:
        return quoted(ansiText(*static_cast<const BSTR*>(where)));
    case VT_R4:
        // Nine significant digits identify any float uniquely, and the 17 below do the same for a
        // double; whole values stay short, as in "-75".
        std::snprintf(number, sizeof number, "%.9g", *static_cast<const float*>(where));
        return number;
    case VT_R8:
        std::snprintf(number, sizeof number, "%.17g", *static_cast<const double*>(where));
        return number;
    case VT_I2:
        return std::to_string(*static_cast<const SHORT*>(where));
    case VT_I4:
        return std::to_string(*static_cast<const LONG*>(where));
    case VT_BOOL:
        return std::to_string(*static_cast<const VARIANT_BOOL*>(where));
    default:
        // Reached for by-reference types without a case above, so a non-null VT_UI4 reference
        // reads "&UI4 ?".
        return "?";
    }
}

// Switches on the full vt, so a variant that itself carries VT_BYREF matches no case and yields
// null; describeArgument then shows the type alone.
const void* valueOf(const VARIANT& value)
{
    switch (value.vt) {
    case VT_BSTR:
        return &value.bstrVal;
    case VT_R4:
        return &value.fltVal;
    case VT_R8:
        return &value.dblVal;
    case VT_I2:
        return &value.iVal;
    case VT_I4:
        return &value.lVal;
    case VT_BOOL:
        return &value.boolVal;
    default:
        return nullptr;
    }
}

} // namespace

std::string ansiText(BSTR text)
{
    const int units = static_cast<int>(SysStringLen(text));
    if (units == 0)
        return {};
    // The explicit length keeps embedded nulls and leaves the terminator out of size; this first
    // call only measures, the second fills the buffer.
    const int size = WideCharToMultiByte(CP_ACP, 0, text, units, nullptr, 0, nullptr, nullptr);
    std::string bytes(static_cast<std::size_t>(size), '\0');
    WideCharToMultiByte(CP_ACP, 0, text, units, bytes.data(), size, nullptr, nullptr);
    return bytes;
}

std::string argumentType(const VARIANT& argument)
{
    const bool byReference = argument.vt & VT_BYREF;
    const VARTYPE type = argument.vt & VT_TYPEMASK;
    std::string text = byReference ? "&" : "";
    // A null pvarVal falls through to plain "&VARIANT". A trailing "&" marks an inner variant that
    // is itself by reference, as in "&VARIANT:I2&".
    if (byReference && type == VT_VARIANT && argument.pvarVal)
        return text + "VARIANT:" + typeName(argument.pvarVal->vt)
            + ((argument.pvarVal->vt & VT_BYREF) ? "&" : "");
    return text + typeName(argument.vt);
}

std::string describeArgument(const VARIANT& argument)
{
    const std::string type = argumentType(argument);
    const void* where = nullptr;
    VARTYPE valueType = argument.vt & VT_TYPEMASK;
    if (argument.vt & VT_BYREF) {
        if (valueType == VT_VARIANT && argument.pvarVal) {
            valueType = argument.pvarVal->vt;
            where = valueOf(*argument.pvarVal);
        } else {
            where = argument.byref;
        }
    } else {
        where = valueOf(argument);
    }
    return where ? type + " " + valueText(valueType, where) : type;
}

std::string checkArguments(
    const DISPPARAMS& parameters, const std::vector<std::string>& expected, std::string& described)
{
    described.clear();
    const UINT count = parameters.cArgs;
    std::string problem;
    if (count != expected.size())
        problem = std::to_string(count) + " arguments, expected " + std::to_string(expected.size());
    for (UINT i = 0; i < count; ++i) {
        // Reverses the storage order: with three arguments, i = 0 reads rgvarg[2], the caller's
        // first.
        const VARIANT& argument = parameters.rgvarg[count - 1 - i];
        if (i)
            described += ", ";
        described += describeArgument(argument);
        // Only the first problem is kept, and a wrong count suppresses type comparison, but the
        // loop runs on so that described lists every argument.
        if (problem.empty() && i < expected.size() && argumentType(argument) != expected[i])
            problem = "argument " + std::to_string(i + 1) + " is " + argumentType(argument)
                + ", expected " + expected[i];
    }
    return problem;
}

} // namespace relaywatch
