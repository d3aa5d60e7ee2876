// ConfigurateurZembrel diagnostics: the service calls of a session start and of a retrieval, one step each, as the
// connector makes them.
// SPDX-License-Identifier: MIT
#include "diag/SessionSteps.h"

#include "connector/CallFailure.h"
#include "connector/ConnectorTexts.h"
#include "connector/SessionChecks.h"
#include "connector/SessionRecords.h"
#include "diag/FailureText.h"
#include "diag/NetworkFindings.h"

#include <QElapsedTimer>

using namespace Qt::Literals::StringLiterals;
using namespace NS_quorvane_plinthor;

namespace {

namespace Texts {
const QString Login = u"Connexion (compte %1, identifiant %2)"_s;
const QString Token = u"jeton de session reçu (%1\u00a0caractères, «\u00a0%2\u00a0»)"_s;
const QString EmptyToken = u"Attention\u00a0: le service a répondu un jeton de session vide."_s;
const QString Reopen = u"Réouverture du devis «\u00a0%1\u00a0»"_s;
const QString ReopenRefused = u"le service n'a pas rouvert le devis «\u00a0%1\u00a0» (open a répondu false)\u00a0: "
                              u"référence inconnue ou d'un autre compte."_s;
const QString ReopenNothing = u"le service n'a rouvert aucun devis (open a répondu false)\u00a0: la clé "
                              u"Update/DevisRef est vide."_s;
const QString CreateDocument = u"Création du document (createDocument)"_s;
const QString SetInfoDocument = u"Informations du document (setInfoDocument)"_s;
const QString SetInfoClient = u"Informations du client (setInfoClient)"_s;
const QString AnsweredFalse = u"a répondu false, que le connecteur ne lit pas"_s;
const QString InfoClientRefused
    = u"setInfoClient a répondu false\u00a0: le connecteur afficherait «\u00a0%1\u00a0» et n'ouvrirait pas le "
      u"configurateur."_s;
const QString ConfiguratorUrl = u"Adresse du configurateur (getUrlProject, produit %1, fournisseur %2, idPos "
                                u"«\u00a0%3\u00a0»)"_s;
const QString ConfiguratorPage = u"Page du configurateur\u00a0: %1"_s;
const QString EmptyUrl = u"le service a répondu une adresse de configurateur vide."_s;
const QString NotWebUrl = u"l'adresse du configurateur reçue du service n'est pas une adresse web (http ou "
                          u"https)\u00a0: «\u00a0%1\u00a0»."_s;
const QString Save = u"Enregistrement du devis (save)"_s;
const QString SavedAs = u"référence «\u00a0%1\u00a0»"_s;
const QString EmptyReference
    = u"save a répondu une référence vide\u00a0: le connecteur afficherait «\u00a0%1\u00a0»."_s;
const QString Data = u"Données du devis «\u00a0%1\u00a0» (getDataConfigurator)"_s;
const QString DataReceived = u"XML de %1\u00a0caractères reçu"_s;
const QString EmptyXml
    = u"getDataConfigurator a répondu un texte vide\u00a0: le connecteur afficherait «\u00a0%1\u00a0»."_s;
} // namespace Texts

// An answer with which the connector stops, though the call itself went through.
struct StepRefused
{
    QString reason;
};

} // namespace

SessionSteps::SessionSteps(
    DiagnosticReport &report, QuorvanePortType &service, const QUrl &endpoint, const SessionValues &values)
    : m_report(report)
    , m_service(service)
    , m_endpoint(endpoint)
    , m_values(values)
{
}

bool SessionSteps::call(const QString &label, const std::function<QString()> &step)
{
    QElapsedTimer timer;
    timer.start();
    try {
        const QString detail = step();
        m_report.passed(label, timer.elapsed(), detail);
        return true;
    } catch (const StepRefused &refused) {
        m_report.failed(label, timer.elapsed());
        m_failure = refused.reason;
    } catch (...) {
        const CallFailure failure = currentCallFailure();
        m_report.failed(label, timer.elapsed());
        m_failure = failureText(failure);
        for (const QString &finding : networkFindings(failure, m_endpoint))
            m_report.line(finding);
    }
    return false;
}

bool SessionSteps::logIn()
{
    const bool done = call(Texts::Login.arg(m_values.compte, m_values.identifiant), [this] {
        m_session = m_service.authenticatePlinthor(m_values.compte, m_values.identifiant, m_values.motDePasse);
        m_report.setSessionToken(m_session);
        return Texts::Token.arg(QString::number(m_session.size()), DiagnosticReport::maskedToken(m_session));
    });
    if (done && m_session.isEmpty())
        m_report.line(Texts::EmptyToken);
    return done;
}

bool SessionSteps::reopen()
{
    const QString &devisRef = m_values.devisRef;
    const bool reopened = call(Texts::Reopen.arg(devisRef), [this, &devisRef] {
        if (!m_service.open(m_session, devisRef))
            throw StepRefused {devisRef.isEmpty() ? Texts::ReopenNothing : Texts::ReopenRefused.arg(devisRef)};
        return QString();
    });
    return reopened && configuratorPage();
}

bool SessionSteps::createAndRetrieve()
{
    // The dialog's order: the document, its information, then its client; only setInfoClient's answer counts.
    const auto notRead = [](bool answer) { return answer ? QString() : Texts::AnsweredFalse; };
    if (!call(Texts::CreateDocument, [&] { return notRead(m_service.createDocument(m_session)); }))
        return false;
    if (!call(Texts::SetInfoDocument, [&] {
            infoDocumentStruct document;
            SessionRecords::fillNewQuoteDocument(document);
            return notRead(m_service.setInfoDocument(m_session, &document));
        }))
        return false;
    if (!call(Texts::SetInfoClient, [&] {
            infoClientStruct client;
            SessionRecords::fillFixedClient(client);
            if (!m_service.setInfoClient(m_session, &client))
                throw StepRefused {Texts::InfoClientRefused.arg(ConnectorTexts::initialisationFailed())};
            return QString();
        }))
        return false;
    if (!configuratorPage())
        return false;

    // What « Récupérer le devis » then asks.
    if (!call(Texts::Save, [&] {
            const QString reference = m_service.save(m_session);
            if (reference.isEmpty())
                throw StepRefused {Texts::EmptyReference.arg(ConnectorTexts::emptyReference())};
            m_savedReference = reference;
            return Texts::SavedAs.arg(reference);
        }))
        return false;
    return call(Texts::Data.arg(m_savedReference), [&] {
        const QString xml = m_service.getDataConfigurator(m_session, m_savedReference);
        if (xml.isEmpty())
            throw StepRefused {Texts::EmptyXml.arg(ConnectorTexts::emptyXml())};
        return Texts::DataReceived.arg(QString::number(xml.size()));
    });
}

bool SessionSteps::configuratorPage()
{
    UnicodeString url;
    const QString label = Texts::ConfiguratorUrl.arg(m_values.refProd, m_values.refFourn, m_values.devisId);
    const bool answered = call(label, [&] {
        getUrlProjectStruct project;
        SessionRecords::fillConfiguratorRequest(project, m_values.refProd, m_values.refFourn, m_values.devisId);
        url = m_service.getUrlProject(m_session, &project);
        if (url.isEmpty())
            throw StepRefused {Texts::EmptyUrl};
        // The session start's test, on the address as the shell would get it.
        if (SessionChecks::configuratorAddress(url).isEmpty())
            throw StepRefused {Texts::NotWebUrl.arg(DiagnosticReport::displayedAddress(url))};
        return QString();
    });
    if (answered)
        m_report.line(Texts::ConfiguratorPage.arg(DiagnosticReport::displayedAddress(url)));
    return answered;
}
