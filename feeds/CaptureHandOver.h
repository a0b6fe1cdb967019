#pragma once

#include "feeds/CaptureDecoder.h"
#include "feeds/HeardPacket.h"
#include "feeds/SlotRing.h"

#include <condition_variable>
#include <cstddef>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

namespace relaywatch {

// Packets ready for the host, in input order. Its slots keep their room when a batch is given
// back, so a steady capture costs no allocation.
struct CaptureBatch {
    std::vector<HeardPacket> packets; // the first size are in use
    // Beside packets, the positions found, one for each packet that carries one: a packet's
    // position points here. Room for a position per packet is reserved once, so it never moves
    // while in use, and only the room that positions take is ever touched.
    std::vector<AprsPosition> positions;
    std::size_t size = 0;
};

// Hands batches of packets from the thread that reads a capture to the GUI thread that
// delivers them, bounded: the reader waits while limit packets are queued. Spent batches come
// back to the reader for reuse. With them travel what the capture held so far and, at the end,
// why reading stopped. Every member may be called from either thread.
class CaptureHandOver {
public:
    // REQUIRES: limit > 0.
    explicit CaptureHandOver(std::size_t limit);
    CaptureHandOver(const CaptureHandOver&) = delete;
    CaptureHandOver& operator=(const CaptureHandOver&) = delete;

    // Reader's side.
    // An empty batch: a spent one given back, or a new one while there are few.
    std::unique_ptr<CaptureBatch> emptyBatch();
    // Queues batch (size > 0) and notes counts; waits while limit packets are queued. Returns
    // false, dropping batch, once stop() was called. wasEmpty tells whether nothing was queued
    // before, so that the other side may be waiting for it.
    bool put(std::unique_ptr<CaptureBatch> batch, const CaptureCounts& counts, bool& wasEmpty);
    // The input ended, for error (empty at a plain end of input) after every batch was put.
    void end(const CaptureCounts& counts, const std::string& error);
    bool stopped() const;

    // GUI thread's side.
    // The oldest queued batch, or nullptr when none is queued.
    std::unique_ptr<CaptureBatch> take();
    // Returns a batch taken for reuse.
    void giveBack(std::unique_ptr<CaptureBatch> batch);
    // Ends a wait in put() at once and refuses every later batch.
    void stop();

    std::size_t queuedPackets() const;
    CaptureCounts counts() const;
    // True once end() was called.
    bool ended() const;
    // Why reading stopped early; empty while reading or at a plain end of input.
    std::string error() const;

private:
    const std::size_t m_limit;
    mutable std::mutex m_mutex;
    std::condition_variable m_room;
    SlotRing<std::unique_ptr<CaptureBatch>> m_queued;
    std::vector<std::unique_ptr<CaptureBatch>> m_spent;
    std::size_t m_queuedPackets = 0;
    CaptureCounts m_counts;
    std::string m_error;
    bool m_ended = false;
    bool m_stopped = false;
};

} // namespace relaywatch
