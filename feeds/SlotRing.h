#pragma once

#include <cstddef>
#include <utility>
#include <vector>

namespace relaywatch {

// A first-in first-out queue whose slots are kept when their element leaves: the next element
// pushed gets a slot as an earlier one left it, so a string in it keeps its room and a steady
// stream of elements costs no allocation once the ring has grown to the most ever waiting.
// T must be default-constructible and swappable.
template <class T> class SlotRing {
public:
    bool empty() const { return m_size == 0; }
    std::size_t size() const { return m_size; }

    // The i-th oldest element. REQUIRES: i < size().
    T& operator[](std::size_t i) { return m_slots[slotOf(i)]; }
    const T& operator[](std::size_t i) const { return m_slots[slotOf(i)]; }
    // REQUIRES: !empty().
    T& front() { return (*this)[0]; }

    // Appends an element and returns it: a slot holding whatever an element that left it held,
    // for the caller to write over. References to elements stay valid until the next
    // pushBack.
    T& pushBack()
    {
        if (m_size == m_slots.size())
            grow();
        return m_slots[slotOf(m_size++)];
    }

    // Removes the oldest element; its slot keeps its contents for reuse. REQUIRES: !empty().
    void popFront()
    {
        m_head = slotOf(1);
        --m_size;
    }

    // Removes the i-th oldest element, keeping the order of the rest. Costs i swaps, so it
    // suits elements near the front. REQUIRES: i < size().
    void erase(std::size_t i)
    {
        using std::swap;
        for (; i > 0; --i)
            swap((*this)[i], (*this)[i - 1]);
        popFront();
    }

private:
    // The capacity is a power of two, so a position wraps with a mask.
    std::size_t slotOf(std::size_t i) const { return (m_head + i) & (m_slots.size() - 1); }

    void grow()
    {
        std::vector<T> grown(m_slots.empty() ? 16 : m_slots.size() * 2);
        for (std::size_t i = 0; i < m_size; ++i)
            grown[i] = std::move((*this)[i]);
        m_slots = std::move(grown);
        m_head = 0;
    }

    std::vector<T> m_slots;
    std::size_t m_head = 0;
    std::size_t m_size = 0;
};

} // namespace relaywatch
