// ConfigurateurZembrel: the one way the connector builds its service proxy.
// SPDX-License-Identifier: MIT
#include "connector/ProxyFactory.h"

#include <utility>

namespace ConnectorProxy {

namespace {

Factory &installedFactory()
{
    static Factory factory;
    return factory;
}

} // namespace

Factory setFactory(Factory factory)
{
    return std::exchange(installedFactory(), std::move(factory));
}

NS_quorvane_plinthor::_di_QuorvanePortType build(const UnicodeString &endpoint)
{
    if (const Factory &factory = installedFactory())
        return factory(false, endpoint, nullptr);
    return NS_quorvane_plinthor::MakeQuorvaneProxy(false, endpoint, nullptr);
}

} // namespace ConnectorProxy
