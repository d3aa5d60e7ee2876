// ConfigurateurZembrel: finds a port's SOAP address in a WSDL document.
// SPDX-License-Identifier: MIT
#pragma once

#include <QByteArray>
#include <QString>

namespace WsdlLocator {

/** The soap:address location of port `port` of service `service`; raises SoapError when there is none. */
QString soapAddress(const QByteArray &wsdl, const QString &location, const QString &service, const QString &port);

} // namespace WsdlLocator
