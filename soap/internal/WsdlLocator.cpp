// ConfigurateurZembrel: finds a port's SOAP address in a WSDL document.
// SPDX-License-Identifier: MIT
#include "soap/internal/WsdlLocator.h"

#include "soap/SoapErrors.h"
#include "soap/internal/SoapNames.h"

#include <QXmlStreamReader>

using namespace Qt::Literals::StringLiterals;

namespace WsdlLocator {

// Reads the document forward once, with two flags telling whether the reader stands inside the
// wanted service and the wanted port. The first SOAP address met with the port flag set is
// returned at once, so nothing after it is read or checked. Elements are matched by namespace and
// local name, whatever their prefix.
QString soapAddress(const QByteArray &wsdl, const QString &location, const QString &service, const QString &port)
{
    QXmlStreamReader xml(wsdl);
    bool inService = false;
    bool inPort = false;
    while (!xml.atEnd()) {
        switch (xml.readNext()) {
        case QXmlStreamReader::DTD:
            throw SoapError(SoapErrors::wsdlUnreadable(location, SoapErrors::dtdRefused()));
        case QXmlStreamReader::StartElement:
            // Each service start sets the flag afresh, so a port of the same name in another
            // service is passed over.
            if (xml.namespaceUri() == SoapNames::wsdl() && xml.name() == u"service")
                inService = xml.attributes().value(u"name"_s) == service;
            else if (inService && xml.namespaceUri() == SoapNames::wsdl() && xml.name() == u"port")
                inPort = xml.attributes().value(u"name"_s) == port;
            else if (inPort && xml.namespaceUri() == SoapNames::wsdlSoap() && xml.name() == u"address")
                return xml.attributes().value(u"location"_s).toString();
            break;
        case QXmlStreamReader::EndElement:
            if (xml.namespaceUri() == SoapNames::wsdl() && xml.name() == u"service")
                inService = false;
            else if (xml.namespaceUri() == SoapNames::wsdl() && xml.name() == u"port")
                inPort = false;
            break;
        default:
            break;
        }
    }
    // A parse error also ends the loop; it is told apart here from a readable document that lacks
    // the port.
    if (xml.hasError())
        throw SoapError(SoapErrors::wsdlUnreadable(location, xml.errorString()));
    throw SoapError(SoapErrors::wsdlPortMissing(location, service, port));
}

} // namespace WsdlLocator
