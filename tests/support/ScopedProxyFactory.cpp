// ConfigurateurZembrel tests: the connector's proxy factory replaced for one scope, each call recorded.
// SPDX-License-Identifier: MIT
#include "tests/support/ScopedProxyFactory.h"

#include <utility>

using NS_quorvane_plinthor::_di_QuorvanePortType;

ScopedProxyFactory::ScopedProxyFactory(ConnectorProxy::Factory factory)
    : m_factory(std::move(factory))
{
    // The hook captures `this`, so the object must stay where it is while installed.
    m_previous = ConnectorProxy::setFactory([this](bool fromWsdl, const UnicodeString &address, THTTPRIO *proxyObject) {
        // Recorded before the proxy is made, so a factory that throws still leaves its call here.
        calls.append({fromWsdl, address, proxyObject});
        if (m_factory)
            return m_factory(fromWsdl, address, proxyObject);
        return NS_quorvane_plinthor::MakeQuorvaneProxy(fromWsdl, address, proxyObject);
    });
}

// `service` is not owned and must outlive each reference handed out.
ScopedProxyFactory::ScopedProxyFactory(NS_quorvane_plinthor::QuorvanePortType *service)
    : ScopedProxyFactory([service](bool, const UnicodeString &, THTTPRIO *) { return _di_QuorvanePortType(service); })
{
}

ScopedProxyFactory::~ScopedProxyFactory()
{
    // Nested scopes must end in reverse order, or an older factory would replace one still in use.
    ConnectorProxy::setFactory(std::move(m_previous));
}
