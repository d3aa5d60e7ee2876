// ConfigurateurZembrel: namespaces and names of SOAP 1.1 and XML Schema.
// SPDX-License-Identifier: MIT
#pragma once

#include <QString>

namespace SoapNames {

inline const QString Envelope = QStringLiteral("http://schemas.xmlsoap.org/soap/envelope/");
// Exactly this text: PHP's SOAP server refuses any other encodingStyle.
inline const QString Encoding = QStringLiteral("http://schemas.xmlsoap.org/soap/encoding/");
inline const QString Xsd = QStringLiteral("http://www.w3.org/2001/XMLSchema");
inline const QString Xsi = QStringLiteral("http://www.w3.org/2001/XMLSchema-instance");
inline const QString Wsdl = QStringLiteral("http://schemas.xmlsoap.org/wsdl/");
inline const QString WsdlSoap = QStringLiteral("http://schemas.xmlsoap.org/wsdl/soap/");

} // namespace SoapNames
