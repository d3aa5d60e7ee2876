// ConfigurateurZembrel local platform: the SOAP endpoint without its HTTP: one request in, one answer out.
// SPDX-License-Identifier: MIT
#include "simulator/SoapEndpoint.h"

#include "QuorvaneContract.h"
#include "simulator/SoapAnswerWriter.h"
#include "simulator/SoapOperations.h"
#include "simulator/SoapRequestReader.h"

using namespace Qt::Literals::StringLiterals;

// Keeps a reference, so the service must outlive the endpoint.
SoapEndpoint::SoapEndpoint(PlatformService &service)
    : m_service(service)
{
}

// The checks run in order: size, readability, namespace, operation name, SOAPAction. A refusal in
// one of them returns before the service is asked, so a refused request changes nothing there.
SoapEndpoint::Exchange SoapEndpoint::answer(const QByteArray &body, const std::optional<QString> &soapAction)
{
    // A refusal is a fault without a recorded call.
    auto refuse = [](const QString &code, const QString &text) {
        return Exchange {SoapAnswerWriter::messageFault(code, text), true, std::nullopt};
    };

    // Checked before parsing, because the reader builds the whole body as a tree. 1048576 bytes
    // pass, 1048577 do not.
    if (body.size() > MaximumRequestBytes) {
        return refuse(u"Client"_s,
            u"Requête SOAP refusée : elle fait %1 octets, au plus %2 sont acceptés."_s.arg(
                QString::number(body.size()), QString::number(MaximumRequestBytes)));
    }
    // Naming "data" makes an empty data element a record with no members. Read as a string, it
    // would be answered as a missing structure.
    SoapRequestReader reader({u"data"_s});
    if (!reader.read(body)) {
        // Client covers the remaining failures of the reader.
        QString code = u"Client"_s;
        if (reader.failure() == SoapRequestReader::Failure::VersionMismatch)
            code = u"VersionMismatch"_s;
        else if (reader.failure() == SoapRequestReader::Failure::MustUnderstand)
            code = u"MustUnderstand"_s;
        return refuse(code, reader.failureText());
    }
    const QString interfaceNs = QString::fromUtf16(QuorvaneContract::InterfaceNamespace);
    if (reader.operationNamespace() != interfaceNs) {
        return refuse(u"Client"_s,
            u"Requête SOAP refusée : l'opération « %1 » est dans l'espace de noms « %2 » "
            u"au lieu de « %3 »."_s.arg(reader.operation(), reader.operationNamespace(), interfaceNs));
    }
    // SoapOperations::answer() relies on this: it tests for ten names and takes what is left as
    // generateUrlPdf.
    if (!SoapOperations::names().contains(reader.operation()))
        return refuse(
            u"Client"_s, u"Requête SOAP refusée : l'opération « %1 » n'existe pas."_s.arg(reader.operation()));

    // Filled before the SOAPAction is checked, but dropped if that check refuses the request.
    RecordedCall call;
    call.operation = reader.operation();
    call.operationNamespace = reader.operationNamespace();
    call.soapAction = soapAction.value_or(QString());
    call.soapActionPresent = soapAction.has_value();
    call.parameters = reader.parameters();
    call.requestBody = body;

    // Loose, like the platform's own server: absent, quoted or not; but an action naming another operation is
    // a client that mixed two requests up.
    QString action = call.soapAction.trimmed();
    // The size test keeps a lone quote from being taken for a pair.
    if (action.size() >= 2 && action.startsWith(u'"') && action.endsWith(u'"'))
        action = action.mid(1, action.size() - 2);
    // "urn:x#save" in quotes yields save, which must equal the operation. An action with no "#" is
    // not compared, and one that ends in "#" names nothing and is refused.
    const qsizetype hash = action.lastIndexOf(u'#');
    if (hash >= 0 && action.mid(hash + 1) != call.operation) {
        return refuse(u"Client"_s,
            u"Requête SOAP refusée : l'en-tête SOAPAction « %1 » désigne une autre opération "
            u"que « %2 »."_s.arg(call.soapAction, call.operation));
    }

    const SoapOperations::Answer answer = SoapOperations::answer(m_service, call);
    // The outcome is copied into the call so that the record tells what was answered, not just
    // what was asked.
    call.fault = answer.fault;
    call.failureCode = answer.failureCode;
    return Exchange {answer.body, answer.fault, call};
}
