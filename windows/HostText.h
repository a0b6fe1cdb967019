#pragma once

#include <string>

namespace relaywatch {

// The host's texts (call signs, headers, relay names, and the add-on's own files) are 8-bit text
// in the host's code page, the system's ANSI code page. The window shows them through the
// platform's wide-character calls; the bytes themselves are kept as they came.

// bytes as UTF-16 in the host's code page. A byte the code page does not define becomes the
// code page's default character on screen only.
std::wstring hostTextToWide(const std::string& bytes);

// A wide text (the window's own captions, a failure message) in the host's code page.
std::string wideToHostText(const std::wstring& text);

} // namespace relaywatch
