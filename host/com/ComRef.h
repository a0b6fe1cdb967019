#pragma once

#include "host/com/WindowsHeaders.h"

#include <unknwn.h>

#include <utility>

namespace relaywatch {

// Owns one reference to a COM object and releases it when destroyed or reset.
template <typename T> class ComRef {
public:
    ComRef() = default;
    // Takes over a reference the caller already holds (as a Create or Query call hands out).
    static ComRef adopt(T* object)
    {
        ComRef ref;
        ref.m_object = object;
        return ref;
    }
    // Adds a reference of its own to object.
    static ComRef share(T* object)
    {
        if (object)
            object->AddRef();
        return adopt(object);
    }

    ComRef(const ComRef& other) { *this = share(other.m_object); }
    ComRef(ComRef&& other) noexcept
        : m_object(std::exchange(other.m_object, nullptr))
    {
    }
    ComRef& operator=(ComRef other) noexcept
    {
        std::swap(m_object, other.m_object);
        return *this;
    }
    ~ComRef() { reset(); }

    void reset()
    {
        if (T* object = std::exchange(m_object, nullptr))
            object->Release();
    }

    T* get() const { return m_object; }
    T* operator->() const { return m_object; }
    explicit operator bool() const { return m_object != nullptr; }

    // For calls that hand out a new reference through a T** argument.
    // REQUIRES: nothing is held (the old reference would leak).
    T** put() { return &m_object; }

private:
    T* m_object = nullptr;
};

} // namespace relaywatch
