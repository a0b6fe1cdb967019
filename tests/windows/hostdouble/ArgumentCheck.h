#pragma once

#include <windows.h>

#include <oaidl.h>

#include <string>
#include <vector>

namespace relaywatch {

// One argument written down with its VARIANT type and value: "&BSTR \"TEST1\"", "&R4 -75",
// "&I4 65280", "&VARIANT:I2 12", "&VARIANT:BOOL -1". "&" marks VT_BYREF, "VARIANT:" a variant
// by reference and what it holds; text bytes outside printable ASCII appear as \xNN.
std::string describeArgument(const VARIANT& argument);

// The type part of describeArgument ("&VARIANT:BOOL").
std::string argumentType(const VARIANT& argument);

// The text of a BSTR in the ANSI code page, as the add-on's bytes.
std::string ansiText(BSTR text);

// Checks the arguments of one call against the types expected, in the order the caller lists
// them (DISPPARAMS holds them last first). Writes every argument into described, ", " between
// them; returns an empty text when all match, otherwise what is wrong.
std::string checkArguments(
    const DISPPARAMS& parameters, const std::vector<std::string>& expected, std::string& described);

} // namespace relaywatch
