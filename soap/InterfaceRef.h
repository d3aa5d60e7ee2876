// ConfigurateurZembrel: counted interface references of the SOAP runtime.
// SPDX-License-Identifier: MIT
#pragma once

#include <utility>

/** A reference-counted interface: the object behind it lives as long as its owner rules (see THTTPRIO). */
class IInterface
{
public:
    virtual void AddRef() = 0;
    virtual void Release() = 0;

protected:
    ~IInterface() = default;
};

/** Base of the interfaces whose operations can be called remotely. */
class IInvokable : public IInterface
{
protected:
    ~IInvokable() = default;
};

/** Holds one counted reference to an interface; copying adds one, destruction gives it up. */
template <class T> class InterfaceRef
{
public:
    InterfaceRef() = default;
    // Takes a new reference on p.
    explicit InterfaceRef(T *p)
        : m_p(p)
    {
        if (m_p)
            m_p->AddRef();
    }
    InterfaceRef(const InterfaceRef &other)
        : InterfaceRef(other.m_p)
    {
    }
    InterfaceRef(InterfaceRef &&other) noexcept
        : m_p(std::exchange(other.m_p, nullptr))
    {
    }
    template <class U>
    InterfaceRef(const InterfaceRef<U> &other)
        : InterfaceRef(static_cast<T *>(other.get()))
    {
    }
    ~InterfaceRef() { reset(); }

    InterfaceRef &operator=(const InterfaceRef &other)
    {
        InterfaceRef copy(other);
        swap(copy);
        return *this;
    }
    InterfaceRef &operator=(InterfaceRef &&other) noexcept
    {
        InterfaceRef moved(std::move(other));
        swap(moved);
        return *this;
    }

    void reset()
    {
        if (T *p = std::exchange(m_p, nullptr))
            p->Release();
    }
    void swap(InterfaceRef &other) noexcept { std::swap(m_p, other.m_p); }

    T *get() const { return m_p; }
    T *operator->() const { return m_p; }
    T &operator*() const { return *m_p; }
    explicit operator bool() const { return m_p != nullptr; }

private:
    T *m_p = nullptr;
};
