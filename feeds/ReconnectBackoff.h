#pragma once

namespace relaywatch {

// The wait before each new attempt of a live feed: first, then doubling up to longest. A session
// that heard something before it ended starts the count afresh, so a feed that works but drops
// now and then comes back quickly, and a server that is down is not hammered.
class ReconnectBackoff {
public:
    // REQUIRES: 0 < firstMs <= longestMs.
    ReconnectBackoff(int firstMs, int longestMs)
        : m_first(firstMs)
        , m_longest(longestMs)
        , m_next(firstMs)
    {
    }

    // The wait before the next attempt, in milliseconds; the one after it is doubled.
    int nextDelayMs()
    {
        const int delay = m_next;
        m_next = m_next > m_longest / 2 ? m_longest : m_next * 2;
        return delay;
    }

    // A session heard something: the next wait is the first again.
    void reset() { m_next = m_first; }

private:
    const int m_first;
    const int m_longest;
    int m_next;
};

} // namespace relaywatch
