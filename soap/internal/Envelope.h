// ConfigurateurZembrel: writes the SOAP 1.1 request of an RPC-style, SOAP-encoded call.
// SPDX-License-Identifier: MIT
#pragma once

#include "soap/TypeInfo.h"

#include <QByteArray>
#include <QVariantList>

struct RegisteredInterface;

namespace Envelope {

/**
 * The UTF-8 envelope of one call: the operation element in the interface's namespace, one unqualified
 * accessor per parameter in interface order, each with its xsi:type; record members in declaration order,
 * those whose stored test is false left out.
 */
QByteArray writeRequest(const RegisteredInterface &iface, const OperationInfo &operation, const QVariantList &args);

} // namespace Envelope
