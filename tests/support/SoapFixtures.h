// ConfigurateurZembrel tests: answers as a PHP SOAP server writes them, for the capturing server to play.
// SPDX-License-Identifier: MIT
#pragma once

#include "tests/support/CapturingServer.h"

#include <QByteArray>
#include <QString>

namespace SoapFixtures {

/** The operation a request calls, as its SOAPAction names it (`"urn:…#save"` gives `save`). */
QByteArray operationOf(const CapturedRequest &request);
/** An envelope around `body`, with the usual namespaces and ns2 bound to the type namespace. */
QByteArray envelope(const QByteArray &body, const QByteArray &typeNamespace);
/** `<ns1:{op}Response><return xsi:type=…>{value}</return></ns1:{op}Response>` in an envelope. */
QByteArray answer(const QByteArray &operation, const QByteArray &resultXml, const QByteArray &typeNamespace);
/** A plausible answer to any operation of the service, chosen by the request's SOAPAction. */
CannedReply plausibleAnswer(const CapturedRequest &request, const QByteArray &typeNamespace);

} // namespace SoapFixtures
