#include "feeds/CaptureWorker.h"

#include <cerrno>
#include <system_error>
#include <unistd.h>
#include <utility>
#include <vector>

namespace relaywatch {

CaptureWorker::CaptureWorker(int fd, bool owned, const std::string& what, CaptureForm form,
    std::size_t queueLimit, std::function<void()> wake)
    : m_fd(fd)
    , m_owned(owned)
    , m_what(what)
    , m_wake(std::move(wake))
    , m_decoder(form)
    , m_handOver(queueLimit)
{
}

CaptureWorker::~CaptureWorker()
{
    m_handOver.stop();
    if (m_thread.joinable())
        m_thread.join();
    if (m_owned)
        ::close(m_fd);
}

void CaptureWorker::start()
{
    if (m_thread.joinable())
        return;
    try {
        m_thread = std::thread([this] { run(); });
    } catch (const std::system_error& failure) {
        // Out of threads: the capture ends at once with the reason, as a read error would.
        m_handOver.end(m_decoder.counts(),
            "cannot read " + m_what + ": no thread to read it on (" + failure.code().message()
                + ")");
        m_wake();
    }
}

bool CaptureWorker::hand(std::unique_ptr<CaptureBatch>& batch)
{
    bool wasEmpty = false;
    if (!m_handOver.put(std::move(batch), m_decoder.counts(), wasEmpty))
        return false;
    if (wasEmpty)
        m_wake();
    batch = m_handOver.emptyBatch();
    return true;
}

bool CaptureWorker::drain(std::unique_ptr<CaptureBatch>& batch)
{
    while (m_decoder.hasPacket()) {
        // Sized once while empty: a packet points at its position, which must not move.
        if (batch->size == 0) {
            if (batch->packets.size() < kBatchPackets) {
                batch->packets.resize(kBatchPackets);
                batch->positions.reserve(kBatchPackets);
            }
            batch->positions.clear();
        }
        HeardPacket& from = m_decoder.oldestPacket();
        HeardPacket& to = batch->packets[batch->size++];
        // The decoder's slot gets the spent text back, for a later line to reuse its room.
        to.tnc2.swap(from.tnc2);
        to.path = from.path;
        to.port = from.port;
        to.mark = from.mark;
        to.colon = from.colon;
        m_decoder.popPacket();
        // At most one position a packet: the reserved room is never outgrown.
        decodePacketPosition(to, batch->positions.emplace_back());
        if (to.positionState != HeardPacket::PositionState::Found)
            batch->positions.pop_back();
        if (batch->size == kBatchPackets && !hand(batch))
            return false;
    }
    return true;
}

void CaptureWorker::run()
{
    std::vector<char> buffer(kChunkSize);
    std::unique_ptr<CaptureBatch> batch = m_handOver.emptyBatch();
    std::string error;
    for (;;) {
        if (m_handOver.stopped())
            return;
        ssize_t count;
        do {
            count = ::read(m_fd, buffer.data(), buffer.size());
        } while (count < 0 && errno == EINTR);
        if (count < 0) {
            // strerror is not for threads; the category gives the same text.
            error = "cannot read " + m_what + ": " + std::generic_category().message(errno);
            break;
        }
        if (count == 0)
            break;
        m_decoder.feed(std::string_view(buffer.data(), static_cast<std::size_t>(count)));
        if (!drain(batch))
            return;
    }
    m_decoder.finish();
    if (!drain(batch))
        return;
    if (batch->size != 0 && !hand(batch))
        return;
    m_handOver.end(m_decoder.counts(), error);
    m_wake();
}

} // namespace relaywatch
