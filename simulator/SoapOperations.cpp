// ConfigurateurZembrel local platform: the eleven operations on the wire, each read from its call, asked of the
// service and written back as its answer or fault.
// SPDX-License-Identifier: MIT
#include "simulator/SoapOperations.h"

#include "simulator/PlatformService.h"
#include "simulator/SoapAnswerWriter.h"

using namespace Qt::Literals::StringLiterals;

namespace SoapOperations {

// SoapEndpoint admits a call by this list. A name added here also needs its own branch in
// answer(), otherwise it would run as generateUrlPdf.
const QStringList &names()
{
    static const QStringList list = {
        u"authenticatePlinthor"_s,
        u"getListAssistant"_s,
        u"createDocument"_s,
        u"setInfoClient"_s,
        u"setInfoDocument"_s,
        u"getUrlProject"_s,
        u"getUrlConfigurators"_s,
        u"save"_s,
        u"open"_s,
        u"getDataConfigurator"_s,
        u"generateUrlPdf"_s,
    };
    return list;
}

// Login comes first, then the session check that the other ten operations share, then one branch
// for each operation. The branches that need a record test it before they call the service.
Answer answer(PlatformService &service, const RecordedCall &call)
{
    const QString &op = call.operation;
    // The defaults of Answer, no fault and code 0, hold for the successful answers.
    auto boolean = [&](bool value) { return Answer {SoapAnswerWriter::booleanAnswer(op, value)}; };
    auto string = [&](const QString &value) { return Answer {SoapAnswerWriter::stringAnswer(op, value)}; };
    // The same code goes into the XML and into the Answer, so the recorded call agrees with what
    // was sent.
    auto failure = [](int code, const QString &text, const QString &detail) {
        return Answer {SoapAnswerWriter::failure(code, text, detail), true, code};
    };
    // Null when the parameter is absent, nil or plain text, so one test covers the three cases.
    auto record = [&](const QString &name) -> const RecordedParameter * {
        const RecordedParameter *p = call.parameter(name);
        return p && p->kind == RecordedParameter::Kind::Record ? p : nullptr;
    };
    // The code is 0 although this is a fault, because a fault about the message has no FailureType
    // detail.
    auto missing = [&](const QString &name) {
        return Answer {SoapAnswerWriter::messageFault(u"Client"_s,
                           u"Requête SOAP refusée : le paramètre « %1 » de « %2 » est absent ou n'est pas "
                           u"une structure."_s.arg(name, op)),
            true, 0};
    };

    // Handled ahead of the session check, since a client has no session before it logs in.
    if (op == u"authenticatePlinthor") {
        const QString compte = call.text(u"loginR"_s);
        const QString identifiant = call.text(u"loginU"_s);
        if (const auto token = service.authenticatePlinthor(compte, identifiant, call.text(u"passU"_s)))
            return string(*token);
        return failure(LoginRefusedCode, u"Identification refusée : compte, identifiant ou mot de passe incorrect."_s,
            u"Aucun utilisateur « %1 » du compte « %2 » n'a ce mot de passe."_s.arg(identifiant, compte));
    }

    // A session parameter that was not sent reads as empty text and is put to the service like any
    // other value.
    const QString session = call.text(u"session"_s);
    if (!service.hasSession(session)) {
        return failure(UnknownSessionCode, u"Session inconnue ou expirée : veuillez vous reconnecter."_s,
            u"La session « %1 » n'est pas ouverte sur cette plateforme."_s.arg(session));
    }

    if (op == u"getListAssistant")
        return Answer {SoapAnswerWriter::assistantArrayAnswer(op, service.getListAssistant())};
    if (op == u"createDocument")
        return boolean(service.createDocument(session));
    // These four take their arguments from the record "data", which is checked once for them.
    if (op == u"setInfoClient" || op == u"setInfoDocument" || op == u"getUrlProject" || op == u"getUrlConfigurators") {
        const RecordedParameter *data = record(u"data"_s);
        if (!data)
            return missing(u"data"_s);
        // The whole member list is passed on, so the service can tell a member that was not sent
        // from an empty one.
        if (op == u"setInfoClient")
            return boolean(service.setInfoClient(session, data->members));
        if (op == u"setInfoDocument")
            return boolean(service.setInfoDocument(session, data->members));
        // Here a member that is absent or nil arrives as an empty string.
        if (op == u"getUrlProject") {
            return string(service.getUrlProject(session, data->memberValue(u"refProd"_s),
                data->memberValue(u"refFourn"_s), data->memberValue(u"idPos"_s)));
        }
        // What remains of the four is getUrlConfigurators, which needs idPos alone.
        return string(service.getUrlConfigurators(session, data->memberValue(u"idPos"_s)));
    }
    if (op == u"save")
        return string(service.save(session));

    // Read for the last three operations; empty when it was not sent.
    const QString reference = call.text(u"refQuorvane"_s);
    if (op == u"open")
        return boolean(service.open(session, reference));
    if (op == u"getDataConfigurator") {
        const ConfiguratorData data = service.getDataConfigurator(session, reference);
        // Text that is already escaped is spliced into the answer without passing through the
        // writer. Otherwise the plain xml is escaped by the writer, and if both are empty the
        // answer is an empty string.
        if (!data.escapedXml.isEmpty())
            return Answer {SoapAnswerWriter::stringAnswerFromEscaped(op, data.escapedXml)};
        return string(data.xml);
    }
    // generateUrlPdf, the last of the eleven.
    return Answer {SoapAnswerWriter::stringArrayAnswer(op, service.generateUrlPdf(session, reference))};
}

} // namespace SoapOperations
