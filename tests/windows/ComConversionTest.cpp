// The conversions between the add-on's values and the host's COM values.
#include "host/HostErrors.h"
#include "host/com/ComFailure.h"
#include "host/com/ComText.h"
#include "host/com/DispatchObject.h"

#include <windows.h>

#include <gtest/gtest.h>

#include <string>

using namespace relaywatch;

namespace {

// Takes the length from the BSTR itself, so a NUL inside does not cut the text short.
std::wstring wide(BSTR text)
{
    return std::wstring(text, SysStringLen(text));
}

} // namespace

TEST(ComText, AnsiCodePageIsTheOneTheseCasesAreWrittenFor)
{
    // Wine's prefix and a western Windows both use Windows-1252.
    ASSERT_EQ(GetACP(), 1252u);
}

TEST(ComText, BstrFromBytes)
{
    // The "bytes that differ" case tells the code page from plain widening: 0x80 is the euro sign,
    // U+20AC, in Windows-1252 and a control code in Latin-1. The NUL case needs explicit lengths,
    // since a literal alone would end at the A.
    const struct {
        const char* name;
        std::string bytes;
        std::wstring text;
    } cases[] = {
        { "empty", "", L"" },
        { "ASCII call sign", "TEST1-15", L"TEST1-15" },
        { "Latin-1 letters above 0x7F", "\xE9\xFC\xC5", L"\u00E9\u00FC\u00C5" },
        { "bytes that differ from Latin-1", "\x80\x9F\x85", L"\u20AC\u0178\u2026" },
        { "a NUL inside is kept", std::string("A\0B", 3), std::wstring(L"A\0B", 3) },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const ComBstr text(c.bytes);
        ASSERT_NE(text.get(), nullptr);
        EXPECT_EQ(wide(text.get()), c.text);
        EXPECT_EQ(bytesFromBstr(text.get()), c.bytes);
    }
}

TEST(ComText, EveryByteComesBackUnchanged)
{
    std::string all;
    // Starts at 1, as NUL is covered above. The range includes 0x81, 0x8D, 0x8F, 0x90 and 0x9D,
    // which Windows-1252 leaves unassigned and which must survive both ways all the same.
    for (int byte = 1; byte < 256; ++byte)
        all += static_cast<char>(byte);
    const ComBstr text(all);
    EXPECT_EQ(SysStringLen(text.get()), all.size());
    EXPECT_EQ(bytesFromBstr(text.get()), all);
}

TEST(ComText, BytesFromBstr)
{
    EXPECT_EQ(bytesFromBstr(nullptr), "");
    BSTR foreign = SysAllocString(L"\u4E2D \u00E9");
    // A character the code page lacks becomes its default character; the rest is kept.
    EXPECT_EQ(bytesFromBstr(foreign), "? \xE9");
    SysFreeString(foreign);
}

TEST(ComText, VariantBool)
{
    EXPECT_EQ(toVariantBool(true), VARIANT_TRUE);
    // -1 has all bits set; a host that compares with VARIANT_TRUE would not take 1 as true.
    EXPECT_EQ(toVariantBool(true), -1);
    EXPECT_EQ(toVariantBool(false), 0);
    EXPECT_TRUE(fromVariantBool(VARIANT_TRUE));
    EXPECT_TRUE(fromVariantBool(1)); // a host that says 1 still means true
    EXPECT_FALSE(fromVariantBool(VARIANT_FALSE));
}

TEST(ByRefArguments, EachPointsAtTheCallersVariableLastFirst)
{
    float x = -75.0f;
    LONG colour = 65280;
    VARIANT_BOOL flag = VARIANT_TRUE;
    ComBstr text("GATE9:");
    VARIANT font;
    VariantInit(&font);

    ByRefArguments arguments;
    // The arguments object hands out addresses, so these variables must outlive its use.
    // IDispatch::Invoke() takes arguments last first: the text, added first, ends up at index 4
    // and font, added last, at index 0.
    arguments.text(text).single(x).int32(colour).truth(flag).variant(font);
    const std::vector<VARIANTARG> values = arguments.lastFirst();
    ASSERT_EQ(values.size(), 5u);
    EXPECT_EQ(values[4].vt, VT_BSTR | VT_BYREF);
    EXPECT_EQ(values[4].pbstrVal, text.slot());
    EXPECT_EQ(values[3].vt, VT_R4 | VT_BYREF);
    EXPECT_EQ(values[3].pfltVal, &x);
    EXPECT_EQ(values[2].vt, VT_I4 | VT_BYREF);
    EXPECT_EQ(values[2].plVal, &colour);
    EXPECT_EQ(values[1].vt, VT_BOOL | VT_BYREF);
    EXPECT_EQ(values[1].pboolVal, &flag);
    EXPECT_EQ(values[0].vt, VT_VARIANT | VT_BYREF);
    EXPECT_EQ(values[0].pvarVal, &font);

    // What a host writes through the reference is what the caller sees.
    *values[3].pfltVal = 3150.5f;
    EXPECT_EQ(x, 3150.5f);
}

TEST(ByRefArguments, SingleFloatKeepsTheMapPointToTheBit)
{
    // 52.5 * 60 and -1.25 * 60 are exact; 51.1 * 60 is not, and must arrive as the float
    // nearest the double product, not as a double.
    for (const double degrees : { 52.5, -1.25, 51.1, -179.99999 }) {
        float point = static_cast<float>(degrees * 60);
        ByRefArguments arguments;
        arguments.single(point);
        // The VARIANTARG is copied out of the temporary vector, and its pointer leads to point,
        // which lives to the end of the pass. For -179.99999 the product is -10799.9994 and the
        // nearest float about -10799.9990, so it must not end up as -10800.
        const VARIANTARG value = arguments.lastFirst().at(0);
        ASSERT_EQ(value.vt, VT_R4 | VT_BYREF);
        EXPECT_EQ(*value.pfltVal, static_cast<float>(degrees * 60)) << degrees;
    }
}

TEST(ComFailure, HresultTextNamesTheSystemMessageAndCode)
{
    EXPECT_EQ(hresultText(DISP_E_UNKNOWNNAME).find("0x80020006") != std::string::npos, true);
    EXPECT_NE(hresultText(REGDB_E_CLASSNOTREG).find("0x80040154"), std::string::npos);
    // No line end is left in the text.
    EXPECT_EQ(hresultText(E_FAIL).find_first_of("\r\n"), std::string::npos);
    // This code has the customer bit set and no system message, so the bare number is the whole
    // text.
    EXPECT_EQ(hresultText(static_cast<HRESULT>(0xA0001234)), "0xA0001234");
}

TEST(ComFailure, HostExceptionGivesDescriptionSourceAndCode)
{
    EXCEPINFO exception {};
    // DISP_E_EXCEPTION only says that the details are in the EXCEPINFO, so the text must carry
    // scode, 0x80070005.
    exception.scode = E_ACCESSDENIED;
    // Strings in an EXCEPINFO belong to the caller of Invoke(). throwHostCallFailed() takes them
    // over, so this test does not free them; the null pointers checked at the end guard against
    // freeing them twice.
    exception.bstrDescription = SysAllocString(L"map window is closed");
    exception.bstrSource = SysAllocString(L"UIView32");
    try {
        throwHostCallFailed("HostMap.DrawText", DISP_E_EXCEPTION, &exception);
        FAIL() << "no exception";
    } catch (const HostCallFailed& failure) {
        const std::string text = failure.what();
        EXPECT_EQ(text.rfind("HostMap.DrawText: map window is closed [UIView32] ", 0), 0u) << text;
        EXPECT_NE(text.find("0x80070005"), std::string::npos) << text;
    }
    // The strings were freed and the structure cleared.
    EXPECT_EQ(exception.bstrDescription, nullptr);
    EXPECT_EQ(exception.bstrSource, nullptr);
}

TEST(ComFailure, PlainFailureNamesMemberAndHresult)
{
    try {
        // Without an EXCEPINFO the text after the member's name comes from the HRESULT.
        throwHostCallFailed("HostApplication.ShowMap", DISP_E_MEMBERNOTFOUND);
        FAIL() << "no exception";
    } catch (const HostCallFailed& failure) {
        const std::string text = failure.what();
        EXPECT_EQ(text.rfind("HostApplication.ShowMap: ", 0), 0u) << text;
        EXPECT_NE(text.find("0x80020003"), std::string::npos) << text;
    }
}
