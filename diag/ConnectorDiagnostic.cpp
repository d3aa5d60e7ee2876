// ConfigurateurZembrel diagnostics: the steps of a session start, run on the connector's own dialog.
// SPDX-License-Identifier: MIT
#include "ConnectorDiagnostic.h"

#include "Dialogs.h"
#include "Exception.h"
#include "HttpRio.h"
#include "IniFile.h"
#include "Remotable.h"
#include "SessionRecords.h"
#include "Shell.h"
#include "SoapErrors.h"
#include "UnitFicheQuorvane.h"
#include "quorvane_plinthor.h"

#include <QElapsedTimer>
#include <QPointer>
#include <QTextStream>
#include <QUrl>

#include <exception>
#include <utility>

using namespace Qt::Literals::StringLiterals;
using namespace NS_quorvane_plinthor;
using TextForms::fromAnsi;

namespace {

// The configuration as LoadConfig stored it, in the form the service calls take. The tool only reads: it
// writes no field of the dialog, not even the session token.
class LoadedState
{
public:
    explicit LoadedState(const TFicheQuorvaneRecupDevis &dialog)
        : m_dialog(dialog)
    {
    }

    UnicodeString version() const { return fromAnsi(config().version); }
    bool modeInsert() const { return config().modeInsert; }
    UnicodeString compte() const { return fromAnsi(config().compte); }
    UnicodeString identifiant() const { return fromAnsi(config().identifiant); }
    UnicodeString motDePasse() const { return fromAnsi(config().motDePasse); }
    UnicodeString refProd() const { return fromAnsi(config().refProd); }
    UnicodeString refFourn() const { return fromAnsi(config().refFourn); }
    UnicodeString devisRef() const { return fromAnsi(config().devisRef); }
    UnicodeString devisId() const { return fromAnsi(config().devisId); }
    bool versionExpected() const { return ExpectedConfigVersion == config().version; }
    // The proxy LoadConfig may have replaced, so always the dialog's current one.
    QuorvanePortType *service() const { return m_dialog.service().get(); }

private:
    TFicheQuorvaneRecupDevis::LoadedConfiguration config() const { return m_dialog.loadedConfiguration(); }

    const TFicheQuorvaneRecupDevis &m_dialog;
};

} // namespace

namespace {

namespace Texts {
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
const QString EndpointUnknown = u"inconnue"_s;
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
        throw;
    } catch (const FailureType &fault) {
        QString text = fault.Message();
        if (!fault.faultstring.isEmpty() && fault.faultstring != text)
            text += u" : "_s + fault.faultstring;
        const QString detail = fault.faultdetail.isEmpty() ? QString() : Texts::FaultDetail.arg(fault.faultdetail);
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

// The first of the fields that make LoadConfig report an incomplete file, in the order it tests them.
QString incompleteReason(const LoadedState &state)
{
    QString missing;
    if (state.compte().isEmpty())
        missing = Texts::MissingKey.arg(u"Utilisateur/Compte"_s);
    else if (state.identifiant().isEmpty())
        missing = Texts::MissingKey.arg(u"Utilisateur/Identifiant"_s);
    else if (state.motDePasse().isEmpty())
        missing = Texts::MissingKey.arg(u"Utilisateur/MotDePasse"_s);
    else if (state.refProd().isEmpty() || state.refFourn().isEmpty())
        missing = Texts::UnknownSupplier;
    return Texts::Incomplete.arg(missing);
}

// Restores what it replaced when the run ends, however it ends.
template <class Hook, class Setter> class ScopedHook
{
public:
    ScopedHook(Setter setter, Hook hook)
        : m_setter(setter)
        , m_previous(setter(std::move(hook)))
    {
    }
    ~ScopedHook() { m_setter(std::move(m_previous)); }
    ScopedHook(const ScopedHook &) = delete;
    ScopedHook &operator=(const ScopedHook &) = delete;

private:
    Setter m_setter;
    Hook m_previous;
};

} // namespace

ConnectorDiagnostic::ConnectorDiagnostic(QTextStream &out)
    : m_report(out)
{
}

int ConnectorDiagnostic::run(const QString &configPath)
{
    m_report.line(Texts::Title);

    // The connector's boxes become lines: the tool shows no window and waits for nobody.
    QStringList messages;
    const ScopedHook<Platform::MessageBoxHook, decltype(&Platform::setMessageBoxHook)> messageHook(
        &Platform::setMessageBoxHook,
        [this, &messages](Platform::MessageKind kind, const UnicodeString &, const UnicodeString &text) {
            messages.append(text);
            const QString &form
                = kind == Platform::MessageKind::Error ? Texts::ConnectorError : Texts::ConnectorMessage;
            m_report.line(form.arg(DiagnosticReport::oneLine(text)));
        });

    // The dialog's constructor builds its proxy through the factory; this one keeps the proxy object in
    // view, so that the endpoint can be read from it rather than worked out again.
    QPointer<THTTPRIO> constructorProxy;
    QuorvanePortType *constructorService = nullptr;
    std::unique_ptr<TFicheQuorvaneRecupDevis> dialog;
    try {
        const ScopedHook<TFicheQuorvaneRecupDevis::ProxyFactory, decltype(&TFicheQuorvaneRecupDevis::setProxyFactory)>
            factory(&TFicheQuorvaneRecupDevis::setProxyFactory,
                [&](bool fromWsdl, const UnicodeString &address, THTTPRIO *object) {
                    THTTPRIO *rio = object ? object : THTTPRIO::createOwnedByReferences();
                    _di_QuorvanePortType service = MakeQuorvaneProxy(fromWsdl, address, rio);
                    if (!service && !object)
                        delete rio;
                    constructorProxy = service ? rio : nullptr;
                    constructorService = service.get();
                    return service;
                });
        // Built and never shown: its activation, which would start a real session, never comes.
        dialog = std::make_unique<TFicheQuorvaneRecupDevis>(nullptr);
    } catch (...) {
        return m_report.finish(DiagnosticStatus::ServiceFailed, Texts::NoProxy + u' ' + currentErrorText());
    }
    const LoadedState state(*dialog);

    // 1. The configuration, read by the dialog itself.
    const QString configLabel = Texts::Configuration.arg(configPath);
    QElapsedTimer timer;
    timer.start();
    unsigned char loaded = 1;
    try {
        loaded = dialog->LoadConfig(TextForms::toAnsi(configPath));
    } catch (...) {
        m_report.failed(configLabel, timer.elapsed());
        return m_report.finish(DiagnosticStatus::ConfigurationUnusable, Texts::Unreadable.arg(currentErrorText()));
    }
    m_report.addSecret(state.motDePasse());
    if (loaded == 1) {
        m_report.failed(configLabel, timer.elapsed());
        // A missing file or a wrong address has been reported by LoadConfig itself; an incomplete file not.
        const QString reason = messages.isEmpty() ? incompleteReason(state) : messages.constLast();
        return m_report.finish(DiagnosticStatus::ConfigurationUnusable, reason);
    }
    m_report.passed(configLabel, timer.elapsed());

    // 2. The version, compared as the session start compares it.
    const QString expected = fromAnsi(ExpectedConfigVersion);
    const QString versionLabel = Texts::Version.arg(state.version());
    timer.restart();
    if (!state.versionExpected()) {
        m_report.failed(versionLabel, timer.elapsed());
        return m_report.finish(
            DiagnosticStatus::ConfigurationUnusable, Texts::UpdateModule.arg(state.version(), expected));
    }
    m_report.passed(versionLabel, timer.elapsed());

    m_report.line(state.modeInsert() ? Texts::ModeCreate : Texts::ModeReopen.arg(state.devisRef()));

    QuorvanePortType *service = state.service();
    if (!service)
        return m_report.finish(DiagnosticStatus::ServiceFailed, Texts::NoProxy);

    // The proxy of the constructor stays unless the file names an address; LoadConfig then built another,
    // from the key it read.
    if (constructorProxy && service == constructorService) {
        m_report.line(
            Texts::Endpoint.arg(DiagnosticReport::displayedAddress(constructorProxy->URL()), Texts::EndpointDefault));
    } else {
        const TIniFile ini(configPath);
        const QString address = ini.ReadString(u"Service"_s, u"Adresse"_s, QString());
        // The transport's messages name the endpoint as it stands, a password in its user part included.
        m_report.addSecret(QUrl(address).password());
        m_report.line(Texts::Endpoint.arg(
            address.isEmpty() ? Texts::EndpointUnknown : DiagnosticReport::displayedAddress(address),
            Texts::EndpointFromFile));
    }

    // 3. The login, with the values of the file.
    const QString loginLabel = Texts::Login.arg(state.compte(), state.identifiant());
    UnicodeString session;
    timer.restart();
    try {
        session = service->authenticatePlinthor(state.compte(), state.identifiant(), state.motDePasse());
    } catch (...) {
        m_report.failed(loginLabel, timer.elapsed());
        return m_report.finish(DiagnosticStatus::ServiceFailed, currentErrorText());
    }
    const qint64 loginTime = timer.elapsed();
    m_report.setSessionToken(session);
    m_report.passed(loginLabel, loginTime,
        Texts::Token.arg(QString::number(session.size()), DiagnosticReport::maskedToken(session)));
    if (session.isEmpty())
        m_report.line(Texts::EmptyToken);

    // In create mode the next call would make a document on the platform: the run ends here.
    if (state.modeInsert())
        return m_report.finish(DiagnosticStatus::Passed, Texts::CreateModeDone);

    // 4. The quote named by the file.
    const QString reopenLabel = Texts::Reopen.arg(state.devisRef());
    bool opened = false;
    timer.restart();
    try {
        opened = service->open(session, state.devisRef());
    } catch (...) {
        m_report.failed(reopenLabel, timer.elapsed());
        return m_report.finish(DiagnosticStatus::ServiceFailed, currentErrorText());
    }
    if (!opened) {
        m_report.failed(reopenLabel, timer.elapsed());
        return m_report.finish(DiagnosticStatus::ServiceFailed,
            state.devisRef().isEmpty() ? Texts::ReopenNothing : Texts::ReopenRefused.arg(state.devisRef()));
    }
    m_report.passed(reopenLabel, timer.elapsed());

    // 5. The configurator page, asked with the record the session start sends.
    const QString urlLabel = Texts::ConfiguratorUrl.arg(state.refProd(), state.refFourn(), state.devisId());
    UnicodeString url;
    timer.restart();
    try {
        getUrlProjectStruct project;
        SessionRecords::fillConfiguratorRequest(project, state.refProd(), state.refFourn(), state.devisId());
        url = service->getUrlProject(session, &project);
    } catch (...) {
        m_report.failed(urlLabel, timer.elapsed());
        return m_report.finish(DiagnosticStatus::ServiceFailed, currentErrorText());
    }
    const qint64 urlTime = timer.elapsed();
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
    m_report.line(Texts::ConfiguratorPage.arg(DiagnosticReport::displayedAddress(url)));
    return m_report.finish(DiagnosticStatus::Passed, Texts::AllPassed);
}
