// ConfigurateurZembrel tests: the dialog's proxy factory replaced for one scope, each call recorded.
// SPDX-License-Identifier: MIT
#include "ScopedProxyFactory.h"

#include <utility>

using NS_quorvane_plinthor::_di_QuorvanePortType;

ScopedProxyFactory::ScopedProxyFactory(TFicheQuorvaneRecupDevis::ProxyFactory factory)
    : m_factory(std::move(factory))
{
    // The lambda holds `this`, so the object must stay where it is until the destructor takes the
    // lambda out again; the deleted copy operations keep to that.
    m_previous = TFicheQuorvaneRecupDevis::setProxyFactory(
        [this](bool fromWsdl, const UnicodeString &address, THTTPRIO *proxyObject) {
            // Recorded before the factory runs, so a call that throws is listed too.
            calls.append({fromWsdl, address, proxyObject});
            if (m_factory)
                return m_factory(fromWsdl, address, proxyObject);
            return NS_quorvane_plinthor::MakeQuorvaneProxy(fromWsdl, address, proxyObject);
        });
}

ScopedProxyFactory::ScopedProxyFactory(NS_quorvane_plinthor::QuorvanePortType *service)
    : ScopedProxyFactory([service](bool, const UnicodeString &, THTTPRIO *) { return _di_QuorvanePortType(service); })
{
}

ScopedProxyFactory::~ScopedProxyFactory()
{
    // Nested scopes must end in reverse order for each to put back the right factory.
    TFicheQuorvaneRecupDevis::setProxyFactory(std::move(m_previous));
}
