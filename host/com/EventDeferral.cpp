#include "host/com/EventDeferral.h"

#include <utility>

namespace relaywatch {

EventDeferral::EventDeferral(std::function<void()> wake)
    : m_wake(std::move(wake))
{
}

void EventDeferral::leave()
{
    --m_depth;
    // While runWaiting() runs an event the depth stays above 0: it goes on with the queue
    // itself once that event has returned.
    if (m_depth > 0 || m_waiting.empty() || m_stopped)
        return;
    if (m_wake)
        m_wake();
    else
        runWaiting();
}

void EventDeferral::deliver(Event event)
{
    if (m_stopped || !event)
        return;
    m_waiting.push_back(std::move(event));
    if (!busy())
        runWaiting();
}

void EventDeferral::runWaiting()
{
    if (busy())
        return;
    while (!m_waiting.empty() && !m_stopped) {
        Event next = std::move(m_waiting.front());
        m_waiting.pop_front();
        ++m_depth;
        try {
            next();
        } catch (...) {
            --m_depth;
            throw;
        }
        --m_depth;
    }
}

void EventDeferral::stop()
{
    m_stopped = true;
    m_waiting.clear();
}

} // namespace relaywatch
