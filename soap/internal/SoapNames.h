// ConfigurateurZembrel: namespaces and names of SOAP 1.1 and XML Schema.
// SPDX-License-Identifier: MIT
#pragma once

#include <QString>

// Functions rather than global strings: the registries use them while static objects are still being built.
namespace SoapNames {

inline QString envelope()
{
    return QStringLiteral("http://schemas.xmlsoap.org/soap/envelope/");
}
// Exactly this text: PHP's SOAP server refuses any other encodingStyle.
inline QString encoding()
{
    return QStringLiteral("http://schemas.xmlsoap.org/soap/encoding/");
}
inline QString xsd()
{
    return QStringLiteral("http://www.w3.org/2001/XMLSchema");
}
inline QString xsi()
{
    return QStringLiteral("http://www.w3.org/2001/XMLSchema-instance");
}
inline QString wsdl()
{
    return QStringLiteral("http://schemas.xmlsoap.org/wsdl/");
}
inline QString wsdlSoap()
{
    return QStringLiteral("http://schemas.xmlsoap.org/wsdl/soap/");
}

} // namespace SoapNames
