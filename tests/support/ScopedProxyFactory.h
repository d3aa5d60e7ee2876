// ConfigurateurZembrel tests: the connector's proxy factory replaced for one scope, each call recorded.
// SPDX-License-Identifier: MIT
#pragma once

#include "connector/ProxyFactory.h"

#include <QList>

/**
 * While alive, the connector (the dialog, its Service/Adresse key included) builds its proxy through `factory` (the
 * real MakeQuorvaneProxy when it is empty, or one that hands out `service`); the factory in place before comes back at
 * the end of the scope.
 */
class ScopedProxyFactory
{
public:
    struct Call
    {
        bool fromWsdl;
        UnicodeString address;
        THTTPRIO *proxyObject;
    };

    explicit ScopedProxyFactory(ConnectorProxy::Factory factory = {});
    explicit ScopedProxyFactory(NS_quorvane_plinthor::QuorvanePortType *service);
    ~ScopedProxyFactory();
    ScopedProxyFactory(const ScopedProxyFactory &) = delete;
    ScopedProxyFactory &operator=(const ScopedProxyFactory &) = delete;

    QList<Call> calls;

private:
    ConnectorProxy::Factory m_factory;
    ConnectorProxy::Factory m_previous;
};
