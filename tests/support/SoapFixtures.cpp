// ConfigurateurZembrel tests: answers as a PHP SOAP server writes them, for the capturing server to play.
// SPDX-License-Identifier: MIT
#include "tests/support/SoapFixtures.h"

namespace SoapFixtures {

// Builds the XML that a captured SOAP request is answered with. plausibleAnswer takes the
// operation from the request's SOAPAction header, picks a result element for it and hands both to
// answer, which wraps the result in a response element and passes it to envelope for the outer
// document. Body, result and namespace are joined in as they are, with no escaping, so callers
// give ready XML.
QByteArray operationOf(const CapturedRequest &request)
{
    const QByteArray action = request.header("SOAPAction");
    // The header value is in quotes, so the part after the # still ends in one and chopped(1)
    // drops it: "urn:a#save" leaves save" and then save.
    return action.mid(action.indexOf('#') + 1).chopped(1);
}

QByteArray envelope(const QByteArray &body, const QByteArray &typeNamespace)
{
    // The prefixes are all declared on the root, so a result fragment can use ns2, xsd, xsi and
    // SOAP-ENC without declaring them itself.
    return "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
           "<SOAP-ENV:Envelope xmlns:SOAP-ENV=\"http://schemas.xmlsoap.org/soap/envelope/\""
           " xmlns:ns1=\"urn:xmethods-delayed-quotes\" xmlns:ns2=\""
        + typeNamespace
        + "\" xmlns:xsd=\"http://www.w3.org/2001/XMLSchema\""
          " xmlns:xsi=\"http://www.w3.org/2001/XMLSchema-instance\""
          " xmlns:SOAP-ENC=\"http://schemas.xmlsoap.org/soap/encoding/\""
          " SOAP-ENV:encodingStyle=\"http://schemas.xmlsoap.org/soap/encoding/\"><SOAP-ENV:Body>"
        + body + "</SOAP-ENV:Body></SOAP-ENV:Envelope>\n";
}

QByteArray answer(const QByteArray &operation, const QByteArray &resultXml, const QByteArray &typeNamespace)
{
    return envelope("<ns1:" + operation + "Response>" + resultXml + "</ns1:" + operation + "Response>", typeNamespace);
}

CannedReply plausibleAnswer(const CapturedRequest &request, const QByteArray &typeNamespace)
{
    const QByteArray op = operationOf(request);
    QByteArray result;
    // An operation not named here gets the string ok, so one that answers another type needs a
    // branch of its own. The two array results are empty, the [0] being their item count.
    if (op == "createDocument" || op == "setInfoClient" || op == "setInfoDocument" || op == "open")
        result = "<return xsi:type=\"xsd:boolean\">true</return>";
    else if (op == "getListAssistant")
        result
            = "<return SOAP-ENC:arrayType=\"ns2:assistantStruct[0]\" xsi:type=\"ns2:MyArrayOfAssistantStructType\"/>";
    else if (op == "generateUrlPdf")
        result = "<return SOAP-ENC:arrayType=\"xsd:string[0]\" xsi:type=\"ns2:arrayOfString\"/>";
    else if (op == "getUrlProject")
        result = "<return xsi:type=\"xsd:string\">http://127.0.0.1/configurateur</return>";
    else
        result = "<return xsi:type=\"xsd:string\">ok</return>";
    return CannedReply::xml(answer(op, result, typeNamespace));
}

} // namespace SoapFixtures
