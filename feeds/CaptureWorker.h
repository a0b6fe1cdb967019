#pragma once

#include "feeds/CaptureDecoder.h"
#include "feeds/CaptureHandOver.h"

#include <cstddef>
#include <functional>
#include <string>
#include <thread>

namespace relaywatch {

// Reads a capture from a regular file on a thread of its own: reads it in chunks, splits and
// checks its lines (CaptureDecoder), decodes each packet's position (decodePacketPosition) and
// puts the packets, in file order, in batches of kBatchPackets into a bounded hand-over. The
// last batch follows the end of the input and may be smaller. The thread stops promptly when
// the worker is destroyed, also while it waits for room.
class CaptureWorker {
public:
    static constexpr std::size_t kBatchPackets = 1024;
    static constexpr std::size_t kChunkSize = 64 * 1024;

    // Reads fd (closed on destruction when owned); what names the input in messages. wake is
    // called on the worker's thread whenever a batch reaches an empty hand-over and at the end,
    // so the other side may look again. REQUIRES: fd is a regular file open for reading.
    CaptureWorker(int fd, bool owned, const std::string& what, CaptureForm form,
        std::size_t queueLimit, std::function<void()> wake);
    // Stops the thread and waits for it.
    ~CaptureWorker();
    CaptureWorker(const CaptureWorker&) = delete;
    CaptureWorker& operator=(const CaptureWorker&) = delete;

    // Starts the thread; does nothing when it runs already.
    void start();

    CaptureHandOver& handOver() { return m_handOver; }
    const CaptureHandOver& handOver() const { return m_handOver; }

private:
    void run();
    // Moves the decoder's packets into batches, handing on every full one. False when stopped.
    bool drain(std::unique_ptr<CaptureBatch>& batch);
    bool hand(std::unique_ptr<CaptureBatch>& batch);

    const int m_fd;
    const bool m_owned;
    const std::string m_what;
    const std::function<void()> m_wake;
    CaptureDecoder m_decoder; // the worker thread's alone once it runs
    CaptureHandOver m_handOver;
    std::thread m_thread; // last: it goes first
};

} // namespace relaywatch
