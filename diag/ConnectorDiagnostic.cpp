// ConfigurateurZembrel diagnostics: the steps of a session start, run with the connector's own logic and no window.
// SPDX-License-Identifier: MIT
#include "ConnectorDiagnostic.h"

#include "ConnectorConfig.h"
#include "Exception.h"
#include "ProxyFactory.h"
#include "Remotable.h"
#include "SessionRecords.h"
#include "SoapErrors.h"
#include "WebAddress.h"
#include "quorvane_plinthor.h"

#include <QElapsedTimer>
#include <QTextStream>
#include <QUrl>

#include <exception>

using namespace Qt::Literals::StringLiterals;
using namespace NS_quorvane_plinthor;
using TextForms::fromAnsi;

namespace {

namespace Texts {
// Reads the configuration, compares its version and logs in; in reopen mode it then reopens the
// quote and asks for the configurator page. Each step needs the result of the one before, so the
// first failure ends the run through the report's finish, whose status becomes the exit status.
// Exceptions are caught step by step and turned into French text by currentErrorText. The password
// and the session token are handed to the report as soon as they are known, because later lines
// may quote what the service or the transport wrote.
const QString Title = u"Diagnostic du connecteur Quorvane "_s + QStringLiteral(ZEMBREL_VERSION);
const QString ConnectorMessage = u"Message du connecteur : %1"_s;
const QString ConnectorError = u"Erreur signalée par le connecteur : %1"_s;
const QString Configuration = u"Configuration « %1 »"_s;
const QString Incomplete = u"la configuration est incomplète : %1."_s;
const QString MissingKey = u"la clé %1 est vide ou absente"_s;
const QString UnknownSupplier = u"la clé General/FnsCode doit valoir « AF »"_s;
const QString Unreadable = u"la configuration ne peut pas être lue : %1"_s;
const QString Version = u"Version de la configuration « %1 »"_s;
const QString UpdateModule = u"Veuillez mettre à jour le module Quorvane. (version « %1 », attendue « %2 »)"_s;
const QString ModeCreate
    = u"Mode : création d'un devis (ModeInsert=1) ; le diagnostic se connecte sans créer de document"_s;
const QString ModeReopen = u"Mode : réouverture du devis « %1 » (ModeInsert=0)"_s;
const QString Endpoint = u"Adresse du service : %1 (%2)"_s;
const QString EndpointDefault = u"adresse par défaut"_s;
const QString EndpointFromFile = u"clé Service/Adresse"_s;
const QString NoProxy = u"le client du service web n'a pas pu être préparé."_s;
const QString Login = u"Connexion (compte %1, identifiant %2)"_s;
const QString Token = u"jeton de session reçu (%1 caractères, « %2 »)"_s;
const QString EmptyToken = u"Attention : le service a répondu un jeton de session vide."_s;
const QString CreateModeDone
    = u"connexion réussie ; en mode création le diagnostic s'arrête là, sans créer de document."_s;
const QString Reopen = u"Réouverture du devis « %1 »"_s;
const QString ReopenRefused
    = u"le service n'a pas rouvert le devis « %1 » (open a répondu false) : référence inconnue ou d'un autre compte."_s;
const QString ReopenNothing
    = u"le service n'a rouvert aucun devis (open a répondu false) : la clé Update/DevisRef est vide."_s;
const QString ConfiguratorUrl = u"Adresse du configurateur (produit %1, fournisseur %2, idPos « %3 »)"_s;
const QString ConfiguratorPage = u"Page du configurateur : %1"_s;
const QString EmptyUrl = u"le service a répondu une adresse de configurateur vide."_s;
const QString NotWebUrl
    = u"l'adresse du configurateur reçue du service n'est pas une adresse web (http ou https) : « %1 »."_s;
const QString AllPassed = u"toutes les étapes ont réussi."_s;
const QString Fault = u"%1 (faute du service FailureType, code %2%3)"_s;
const QString FaultDetail = u", détail : %1"_s;
const QString SoapFault = u"faute SOAP %1 : %2"_s;
const QString Transport = u"erreur de transport : %1"_s;
const QString UnreadableAnswer = u"réponse du service illisible : %1"_s;
const QString UnknownError = u"erreur inconnue."_s;
} // namespace Texts

// The text of the error being handled, with what kind of failure it is.
QString currentErrorText()
{
    try {
        // Rethrows the exception that the caller is handling, to sort it by type. With none active
        // this would end the program, so call the function only from inside a catch block.
        // Handlers are tried from top to bottom: a derived type must stay above its base, or the
        // base's vaguer text would be shown.
        throw;
    } catch (const FailureType &fault) {
        QString text = fault.Message();
        // The fault string is added only when it says something that the message does not, so the
        // same words never appear twice.
        if (!fault.faultstring.isEmpty() && fault.faultstring != text)
            text += u" : "_s + fault.faultstring;
        const QString detail = fault.faultdetail.isEmpty() ? QString() : Texts::FaultDetail.arg(fault.faultdetail);
        // One arg call inserts all three values at once; chained calls would take a "%2" inside
        // the service's own text for a mark. With code 12 and no detail, the end reads "code 12)".
        return Texts::Fault.arg(text, QString::number(fault.faultcode), detail);
    } catch (const ERemotableException &fault) {
        return Texts::SoapFault.arg(fault.FaultCode(), fault.Message());
    } catch (const HttpTransportError &error) {
        return Texts::Transport.arg(error.Message());
    } catch (const SoapError &error) {
        return Texts::UnreadableAnswer.arg(error.Message());
    } catch (const Exception &error) {
        return error.Message();
    } catch (const std::exception &error) {
        return QString::fromLocal8Bit(error.what());
    } catch (...) {
        return Texts::UnknownError;
    }
}

// Why the connector would close on this file without a word.
QString incompleteReason(RequiredKey missing)
{
    // FnsCode has its own text because the key may well be present: a code such as "XY" leaves
    // both references empty, which firstMissingKey reports as FnsCode. An empty account gives "la
    // clé Utilisateur/Compte est vide ou absente" instead.
    const QString key
        = missing == RequiredKey::FnsCode ? Texts::UnknownSupplier : Texts::MissingKey.arg(requiredKeyName(missing));
    return Texts::Incomplete.arg(key);
}

} // namespace

// The report prints to the caller's stream, which must outlive this object.
ConnectorDiagnostic::ConnectorDiagnostic(QTextStream &out)
    : m_report(out)
{
}

// Every return goes through finish, which prints the closing line and gives the exit status; a new
// way out must do the same.
int ConnectorDiagnostic::run(const QString &configPath)
{
    m_report.line(Texts::Title);

    // 1. The configuration, read with the connector's own rules; the messages it would show become lines.
    const QString configLabel = Texts::Configuration.arg(configPath);
    // Must start empty: an unknown supplier code leaves the references untouched, so values from
    // an earlier reading would make a bad file look complete.
    ConnectorConfig config;
    ConfigReading reading;
    QElapsedTimer timer;
    timer.start();
    try {
        // A missing file does not throw but comes back as an outcome, handled below; the catch is
        // for a file that exists and cannot be read.
        reading = readConnectorConfig(configPath, config);
    } catch (...) {
        m_report.failed(configLabel, timer.elapsed());
        return m_report.finish(DiagnosticStatus::ConfigurationUnusable, Texts::Unreadable.arg(currentErrorText()));
    }
    const QString connectorMessage = readingMessage(reading);
    if (!connectorMessage.isEmpty())
        m_report.line(Texts::ConnectorMessage.arg(DiagnosticReport::oneLine(connectorMessage)));
    // Registered before any service call, so that an error text quoting the password is masked. An
    // empty one, as after a missing file, is ignored.
    m_report.addSecret(fromAnsi(config.motDePasse));
    if (reading.outcome != ConfigReading::Complete) {
        m_report.failed(configLabel, timer.elapsed());
        // An incomplete file has no connector message, so its reason is built here; for the other
        // two outcomes the message is the reason.
        const QString reason
            = reading.outcome == ConfigReading::Incomplete ? incompleteReason(reading.missing) : connectorMessage;
        return m_report.finish(DiagnosticStatus::ConfigurationUnusable, reason);
    }
    m_report.passed(configLabel, timer.elapsed());

    // 2. The version, compared as the session start compares it.
    const QString version = fromAnsi(config.version);
    const QString expected = fromAnsi(ExpectedConfigVersion);
    const QString versionLabel = Texts::Version.arg(version);
    timer.restart();
    // An exact text comparison: "01" and "1.0" both fail against "1", and so does a file without
    // the key, which reads as "0".
    if (config.version != ExpectedConfigVersion) {
        m_report.failed(versionLabel, timer.elapsed());
        return m_report.finish(DiagnosticStatus::ConfigurationUnusable, Texts::UpdateModule.arg(version, expected));
    }
    m_report.passed(versionLabel, timer.elapsed());

    const QString compte = fromAnsi(config.compte);
    const QString identifiant = fromAnsi(config.identifiant);
    const QString refProd = fromAnsi(config.refProd);
    const QString refFourn = fromAnsi(config.refFourn);
    const QString devisRef = fromAnsi(config.devisRef);
    const QString devisId = fromAnsi(config.devisId);
    // A file without ModeInsert reads as create mode, so its run ends after the login.
    m_report.line(config.modeInsert ? Texts::ModeCreate : Texts::ModeReopen.arg(devisRef));

    // The proxy the connector would call, built the connector's one way.
    _di_QuorvanePortType proxy;
    try {
        proxy = ConnectorProxy::build(reading.serviceAddress);
    } catch (...) {
        return m_report.finish(DiagnosticStatus::ServiceFailed, Texts::NoProxy + u' ' + currentErrorText());
    }
    // Only borrowed: proxy must stay in scope until the last service call. A null result is tested
    // as well as an exception, since an installed factory may return one.
    QuorvanePortType *service = proxy.get();
    if (!service)
        return m_report.finish(DiagnosticStatus::ServiceFailed, Texts::NoProxy);
    if (reading.serviceAddress.isEmpty()) {
        m_report.line(
            Texts::Endpoint.arg(DiagnosticReport::displayedAddress(DefaultEndpointUrl), Texts::EndpointDefault));
    } else {
        // The transport's messages name the endpoint as it stands, a password in its user part included.
        m_report.addSecret(QUrl(reading.serviceAddress).password());
        m_report.line(
            Texts::Endpoint.arg(DiagnosticReport::displayedAddress(reading.serviceAddress), Texts::EndpointFromFile));
    }

    // 3. The login, with the values of the file.
    const QString loginLabel = Texts::Login.arg(compte, identifiant);
    UnicodeString session;
    timer.restart();
    try {
        session = service->authenticatePlinthor(compte, identifiant, fromAnsi(config.motDePasse));
    } catch (...) {
        m_report.failed(loginLabel, timer.elapsed());
        return m_report.finish(DiagnosticStatus::ServiceFailed, currentErrorText());
    }
    // Taken before the token is handled, so that the time covers the call alone.
    const qint64 loginTime = timer.elapsed();
    // Must come before the next line is printed: from here on the report replaces the full token
    // wherever it appears. The line below shows its length and at most four characters, so a token
    // of 36 starting with "a1b2" gives "a1b2…", and one of 8 gives just "…".
    m_report.setSessionToken(session);
    m_report.passed(loginLabel, loginTime,
        Texts::Token.arg(QString::number(session.size()), DiagnosticReport::maskedToken(session)));
    // An empty token is a warning, not a failure: the run goes on and, in reopen mode, sends it as
    // it is.
    if (session.isEmpty())
        m_report.line(Texts::EmptyToken);

    // In create mode the next call would make a document on the platform: the run ends here.
    if (config.modeInsert)
        return m_report.finish(DiagnosticStatus::Passed, Texts::CreateModeDone);

    // 4. The quote named by the file.
    const QString reopenLabel = Texts::Reopen.arg(devisRef);
    bool opened = false;
    timer.restart();
    try {
        opened = service->open(session, devisRef);
    } catch (...) {
        m_report.failed(reopenLabel, timer.elapsed());
        return m_report.finish(DiagnosticStatus::ServiceFailed, currentErrorText());
    }
    // A false answer is a refusal without an exception, so it needs its own text. DevisRef is not
    // among the required keys and can be empty here, hence the two wordings.
    if (!opened) {
        m_report.failed(reopenLabel, timer.elapsed());
        return m_report.finish(DiagnosticStatus::ServiceFailed,
            devisRef.isEmpty() ? Texts::ReopenNothing : Texts::ReopenRefused.arg(devisRef));
    }
    m_report.passed(reopenLabel, timer.elapsed());

    // 5. The configurator page, asked with the record the session start sends.
    const QString urlLabel = Texts::ConfiguratorUrl.arg(refProd, refFourn, devisId);
    UnicodeString url;
    timer.restart();
    try {
        getUrlProjectStruct project;
        // DevisId is not a required key either; when empty it is still passed on as an empty
        // idPos.
        SessionRecords::fillConfiguratorRequest(project, refProd, refFourn, devisId);
        url = service->getUrlProject(session, &project);
    } catch (...) {
        m_report.failed(urlLabel, timer.elapsed());
        return m_report.finish(DiagnosticStatus::ServiceFailed, currentErrorText());
    }
    // Read once, so that the three possible outcomes below report the same duration, without the
    // checks on the address.
    const qint64 urlTime = timer.elapsed();
    // Tested ahead of the web address check, so that an empty answer gets its own message instead
    // of empty quotation marks.
    if (url.isEmpty()) {
        m_report.failed(urlLabel, urlTime);
        return m_report.finish(DiagnosticStatus::ServiceFailed, Texts::EmptyUrl);
    }
    // The session start's test, on the address as the shell would get it: in the system's 8-bit code page.
    if (!Platform::isWebAddress(fromAnsi(TextForms::toAnsi(url)))) {
        m_report.failed(urlLabel, urlTime);
        return m_report.finish(
            DiagnosticStatus::ServiceFailed, Texts::NotWebUrl.arg(DiagnosticReport::displayedAddress(url)));
    }
    m_report.passed(urlLabel, urlTime);
    // The password of the user part is removed here, and the report masks the session token if the
    // address carries it.
    m_report.line(Texts::ConfiguratorPage.arg(DiagnosticReport::displayedAddress(url)));
    return m_report.finish(DiagnosticStatus::Passed, Texts::AllPassed);
}
