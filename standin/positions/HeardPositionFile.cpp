/*
 * Turns heard positions into lines of text and back. Writing visits the positions, escapes their
 * free text and hands the collected lines to a callback piece by piece. Reading joins pieces into
 * lines, cuts these into fields and records a position only after its checks have passed. The
 * functions that take or return the whole text are thin wrappers around the piecewise ones.
 */
#include "standin/positions/HeardPositionFile.h"

#include "standin/UtcTime.h"
#include "text/HexDigit.h"

#include <array>

namespace relaywatch {

namespace {

constexpr std::size_t kFields = 10;

bool needsEscape(unsigned char byte)
{
    // "%" itself must be escaped, or a name holding "%41" would be read back as "A". Bytes from
    // 0x80 up pass unchanged.
    return byte == '|' || byte == ',' || byte == '"' || byte == '%' || byte < 0x20 || byte == 0x7F;
}

void appendField(std::string& out, std::string_view text)
{
    static constexpr char kHex[] = "0123456789ABCDEF";
    for (const char c : text) {
        const auto byte = static_cast<unsigned char>(c);
        if (needsEscape(byte)) {
            out += '%';
            out += kHex[byte >> 4];
            out += kHex[byte & 0x0F];
        } else {
            out += c;
        }
    }
}

// Undoes appendField; false for a broken escape.
bool decodeField(std::string_view text, std::string& out)
{
    out.clear();
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (text[i] != '%') {
            out += text[i];
            continue;
        }
        // Both digits must lie inside the text: in "A%4" the "%" is at 1, 1 + 2 reaches the size
        // 3, and the field is refused.
        if (i + 2 >= text.size())
            return false;
        const int high = hexDigitValue(text[i + 1]);
        const int low = hexDigitValue(text[i + 2]);
        if (high < 0 || low < 0)
            return false;
        out += static_cast<char>(high * 16 + low);
        i += 2;
    }
    return true;
}

} // namespace

bool writeHeardPositionFile(
    const HeardPositions& positions, const std::function<bool(std::string_view)>& write)
{
    std::string out;
    // A piece is handed on only after it has reached its size, so it can overshoot by part of a
    // record; the extra room usually saves a reallocation.
    out.reserve(kHeardPositionPieceBytes + 1024);
    out.append(kHeardPositionMarker);
    out.append("\r\n");
    bool written = true;
    positions.forEach([&out, &written, &write](const HeardPosition& p) {
        // The callback returns nothing that could end forEach, so after a refused piece the
        // remaining positions are just skipped.
        if (!written)
            return;
        out.append(p.name == p.sender ? "S|" : "O|");
        appendField(out, p.name);
        out += '|';
        out.append(utcTimeText(p.heardAt));
        out += '|';
        // Table 0 means no symbol: the field stays empty, and the reader turns an empty field back
        // into 0.
        if (p.symbolTable != 0) {
            const char symbol[2] = { p.symbolTable, p.symbolCode };
            appendField(out, std::string_view(symbol, 2));
        }
        out += '|';
        appendField(out, p.latitudeText);
        out += '|';
        appendField(out, p.longitudeText);
        out += '|';
        appendField(out, p.feed);
        out += '|';
        out.append(std::to_string(p.ambiguity));
        out.append(p.path == HeardPacket::Path::Radio ? "|rf|" : "|is|");
        appendField(out, p.sender);
        out.append("\r\n");
        if (out.size() >= kHeardPositionPieceBytes) {
            written = write(out);
            out.clear();
        }
    });
    // Sends the remainder. The marker is in the buffer from the start, so even an empty book
    // yields a file with that line.
    return written && (out.empty() || write(out));
}

std::string heardPositionFileText(const HeardPositions& positions)
{
    std::string text;
    writeHeardPositionFile(positions, [&text](std::string_view piece) {
        text.append(piece);
        return true;
    });
    return text;
}

bool isHeardPositionFile(std::string_view bytes)
{
    if (bytes.substr(0, kHeardPositionMarker.size()) != kHeardPositionMarker)
        return false;
    const std::string_view rest = bytes.substr(kHeardPositionMarker.size());
    // The marker must fill its line: a longer line that merely begins with it does not count.
    return rest.empty() || rest.front() == '\r' || rest.front() == '\n';
}

void HeardPositionFileReader::feed(std::string_view bytes)
{
    while (!bytes.empty()) {
        const auto end = bytes.find_first_of("\r\n");
        if (end == std::string_view::npos) {
            m_partial.append(bytes);
            return;
        }
        if (m_partial.empty()) {
            // A line that lies whole in this piece is parsed in place; only one that crosses
            // pieces is copied into m_partial. CR LF gives an extra empty line, which takeLine
            // drops.
            takeLine(bytes.substr(0, end));
        } else {
            m_partial.append(bytes.substr(0, end));
            takeLine(m_partial);
            m_partial.clear();
        }
        bytes.remove_prefix(end + 1);
    }
}

void HeardPositionFileReader::finish()
{
    if (!m_partial.empty()) {
        takeLine(m_partial);
        m_partial.clear();
    }
}

void HeardPositionFileReader::takeLine(std::string_view line)
{
    if (!m_markerPassed) {
        // Passed over without a look at its content; checking the marker is the caller's part.
        m_markerPassed = true;
        return;
    }
    if (line.empty())
        return;
    std::array<std::string_view, kFields> fields;
    std::size_t count = 0;
    for (std::size_t start = 0;;) {
        const auto bar = line.find('|', start);
        if (count < kFields)
            fields[count] = line.substr(start, bar == std::string_view::npos ? bar : bar - start);
        // Counts on past kFields without storing, so that a line with eleven fields is refused and
        // not cut down to ten.
        ++count;
        if (bar == std::string_view::npos)
            break;
        start = bar + 1;
    }
    if (count != kFields || (fields[0] != "S" && fields[0] != "O"))
        return;
    // A refused record can leave this half overwritten, which is why it goes to m_positions only
    // after the last check.
    HeardPosition& position = m_position;
    position.heardAt = utcTimeFromText(fields[2]);
    if (position.heardAt < 0 || !decodeField(fields[1], position.name) || position.name.empty()
        || !decodeField(fields[3], m_symbol) || (m_symbol.size() != 0 && m_symbol.size() != 2)
        || !decodeField(fields[4], position.latitudeText)
        || !decodeField(fields[5], position.longitudeText) || !decodeField(fields[6], position.feed)
        || !decodeField(fields[9], position.sender))
        return;
    if (fields[7].size() != 1 || fields[7][0] < '0' || fields[7][0] > '4')
        return;
    if (fields[8] != "rf" && fields[8] != "is")
        return;
    position.symbolTable = m_symbol.empty() ? 0 : m_symbol[0];
    position.symbolCode = m_symbol.empty() ? 0 : m_symbol[1];
    position.ambiguity = fields[7][0] - '0';
    position.path = fields[8] == "rf" ? HeardPacket::Path::Radio : HeardPacket::Path::Internet;
    m_positions.record(position);
    ++m_read;
}

std::size_t readHeardPositionFile(std::string_view bytes, HeardPositions& positions)
{
    HeardPositionFileReader reader(positions);
    reader.feed(bytes);
    reader.finish();
    return reader.read();
}

} // namespace relaywatch
