#pragma once

#include "positions/PositionFileSystem.h"
#include "positions/internal/PositionFileAnswer.h"

#include <cstddef>
#include <cstdint>

namespace relaywatch {

// A record found by scanShapedRecords.
struct ShapedRecord {
    std::uint64_t offset; // where its item starts in the file (an opening quote included)
    std::uint32_t hash; // of its call sign; 0 when not hashKnown
    bool hashKnown; // false: the record was too long to hold and its call sign unseen
    bool operator==(const ShapedRecord&) const = default;
};

// Receives the records that scanShapedRecords finds, a batch at a time.
class ShapedRecordSink {
public:
    virtual ~ShapedRecordSink() = default;

    // count records with exactly nine "|", in file order, after those of earlier batches.
    virtual void add(const ShapedRecord* records, std::size_t count) = 0;
};

// Reads file from where it stands to its end, a piece at a time, with the items of
// PositionRecordReader.h, and hands every record with exactly nine "|" (the only ones either
// file's shape can use) to sink with the hash of its call sign (hashCallsign, see
// CallsignHash.h; STNPOS.OUT's trimmed, STNPOS.ALI's as stored). It holds only the piece being
// read and the item running across its end, so memory stays small whatever the file's size;
// an item longer than about a megabyte is read on without being held.
//
// It walks 64 bytes at a time over bit masks of the bytes that matter (",", CR, LF, "|" and the
// double quote) and steps over runs of items that cannot have nine "|", so files of empty items,
// lone commas or line ends cost little more than reading them; each quote costs a few steps.
//
// Returns false when a read failed; the records read in full before the failure have then been
// handed on, no others. A record counts as read in full once the byte ending its item has been
// read, and for a CR the byte after it too, since a LF there belongs to the same line end.
bool scanShapedRecords(PositionFileStream& file, PositionFileKind kind, ShapedRecordSink& sink);

// The same without the instructions chosen at run time; the two must agree.
bool scanShapedRecordsPortable(
    PositionFileStream& file, PositionFileKind kind, ShapedRecordSink& sink);

} // namespace relaywatch
