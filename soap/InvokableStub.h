// ConfigurateurZembrel: the object that implements a registered interface on top of a proxy object.
// SPDX-License-Identifier: MIT
#pragma once

#include "soap/HttpRio.h"

/** What a proxy object keeps for each interface it provides. */
class InterfaceStub
{
public:
    virtual ~InterfaceStub() = default;
    virtual IInvokable *invokable() = 0;
    virtual THTTPRIO &proxyObject() = 0;
};

/**
 * Base of an interface's stub class: shares the proxy object's reference count, so that the proxy
 * lives as long as any interface reference to it; each operation forwards to THTTPRIO::invoke.
 */
template <class I> class InvokableStub : public InterfaceStub, public I
{
public:
    explicit InvokableStub(THTTPRIO &rio)
        : m_rio(rio)
    {
    }

    IInvokable *invokable() override { return this; }
    THTTPRIO &proxyObject() override { return m_rio; }
    void AddRef() override { m_rio.AddRef(); }
    void Release() override { m_rio.Release(); }

protected:
    QVariant call(int operation, const QVariantList &args) { return m_rio.invoke(I::interfaceInfo(), operation, args); }

private:
    THTTPRIO &m_rio;
};
