// ConfigurateurZembrel: the one way the connector builds its service proxy.
// SPDX-License-Identifier: MIT
#pragma once

#include "service/quorvane_plinthor.h"

#include <functional>

namespace ConnectorProxy {

// Builds a proxy as MakeQuorvaneProxy does, which decides who owns the proxy object; tests replace it to watch,
// fail or tune the construction.
using Factory = std::function<NS_quorvane_plinthor::_di_QuorvanePortType(
    bool fromWsdl, const UnicodeString &address, THTTPRIO *proxyObject)>;

// Installs the factory and returns the one it replaces; an empty function restores MakeQuorvaneProxy.
Factory setFactory(Factory factory);

// The proxy to `endpoint` (the default endpoint when it is empty), through the installed factory: no service
// description, a proxy object of the factory's own.
NS_quorvane_plinthor::_di_QuorvanePortType build(const UnicodeString &endpoint = UnicodeString());

} // namespace ConnectorProxy
