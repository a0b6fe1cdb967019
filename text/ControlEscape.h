#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace relaywatch {

// Text from outside (a packet, a file name, an option's value) shown to people on standard
// error or in a trace file: a control character there would move the cursor, clear the screen or
// start an escape sequence (0x9B is an 8-bit CSI), so each is written as \xNN instead. Control
// characters are C0 (below 0x20), DEL (0x7F) and C1 (0x80 to 0x9F).
constexpr bool isControlCode(std::uint32_t code) noexcept
{
    return code < 0x20 || (code >= 0x7F && code <= 0x9F);
}

// Appends \xNN, two lower-case hex digits, for code (below 0x100).
inline void appendEscapedCode(std::string& out, std::uint32_t code)
{
    static constexpr char kHex[] = "0123456789abcdef";
    out += '\\';
    out += 'x';
    out += kHex[(code >> 4) & 0x0F];
    out += kHex[code & 0x0F];
}

// 8-bit text, one character per byte (a packet's bytes): every control byte escaped.
inline std::string escapeControlBytes(std::string_view bytes)
{
    std::string out;
    out.reserve(bytes.size());
    for (const char c : bytes) {
        const auto byte = static_cast<unsigned char>(c);
        if (isControlCode(byte))
            appendEscapedCode(out, byte);
        else
            out += c;
    }
    return out;
}

// UTF-8 text (what the program writes to a terminal): C0 and DEL bytes and the C1 characters
// U+0080 to U+009F (0xC2 0x80-0x9F) escaped with their code; a byte of 0x80 to 0x9F that is
// not part of a well-formed character is escaped too. Every other character and byte stays.
inline std::string escapeControlsUtf8(std::string_view text)
{
    const auto at = [text](std::size_t i) { return static_cast<unsigned char>(text[i]); };
    std::string out;
    out.reserve(text.size());
    for (std::size_t i = 0; i < text.size();) {
        const unsigned char byte = at(i);
        if (byte < 0x80) {
            if (isControlCode(byte))
                appendEscapedCode(out, byte);
            else
                out += text[i];
            ++i;
            continue;
        }
        const std::size_t length = byte >= 0xC2 && byte <= 0xDF ? 2
            : byte >= 0xE0 && byte <= 0xEF                      ? 3
            : byte >= 0xF0 && byte <= 0xF4                      ? 4
                                                                : 0;
        bool wellFormed = length > 0 && i + length <= text.size();
        for (std::size_t k = 1; wellFormed && k < length; ++k)
            wellFormed = (at(i + k) & 0xC0) == 0x80;
        if (!wellFormed) {
            if (byte <= 0x9F)
                appendEscapedCode(out, byte);
            else
                out += text[i];
            ++i;
            continue;
        }
        if (byte == 0xC2 && at(i + 1) <= 0x9F)
            appendEscapedCode(out, at(i + 1));
        else
            out.append(text.substr(i, length));
        i += length;
    }
    return out;
}

} // namespace relaywatch
