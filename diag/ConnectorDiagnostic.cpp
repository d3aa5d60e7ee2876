// ConfigurateurZembrel diagnostics: the steps of a session start, run with the connector's own logic and no window.
// SPDX-License-Identifier: MIT
#include "diag/ConnectorDiagnostic.h"

#include "connector/CallFailure.h"
#include "connector/ConnectorConfig.h"
#include "connector/ConnectorTexts.h"
#include "connector/ProxyFactory.h"
#include "connector/SessionChecks.h"
#include "diag/ConfigFindings.h"
#include "diag/FailureText.h"
#include "diag/NetworkFindings.h"
#include "diag/SessionSteps.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QUrl>

using namespace Qt::Literals::StringLiterals;
using TextForms::fromAnsi;

namespace {

namespace Texts {
const QString Title = u"Diagnostic du connecteur Quorvane "_s + QStringLiteral(ZEMBREL_VERSION);
const QString ConnectorMessage = u"Message du connecteur\u00a0: %1"_s;
const QString Configuration = u"Configuration «\u00a0%1\u00a0»"_s;
const QString NoFile = u"aucun fichier n'existe à «\u00a0%1\u00a0»."_s;
const QString NoFolder = u"aucun fichier n'existe à «\u00a0%1\u00a0»\u00a0: le dossier «\u00a0%2\u00a0» n'existe "
                         u"pas non plus."_s;
const QString InvalidAddress = u"%1 (clé Service/Adresse\u00a0: %2.)"_s;
const QString Incomplete = u"la configuration est incomplète\u00a0: %1."_s;
const QString MissingKey = u"la clé %1 est vide ou absente"_s;
const QString UnknownSupplier = u"la clé General/FnsCode doit valoir «\u00a0AF\u00a0»"_s;
const QString Unreadable = u"la configuration ne peut pas être lue\u00a0: %1"_s;
const QString Version = u"Version de la configuration «\u00a0%1\u00a0»"_s;
const QString UpdateModule = u"%1 (version «\u00a0%2\u00a0», attendue «\u00a0%3\u00a0»)"_s;
const QString ModeCreate = u"Mode\u00a0: création d'un devis (%1)"_s;
const QString ModeCreateLoginOnly = u"\u00a0; le diagnostic se connecte sans créer de document"_s;
const QString ModeReopen = u"Mode\u00a0: réouverture du devis «\u00a0%1\u00a0» (%2)"_s;
const QString ModeWritten = u"ModeInsert=%1"_s;
const QString ModeWrittenRead = u"ModeInsert=%1, lu comme %2"_s;
const QString ModeAbsent = u"ModeInsert absent, lu comme 1"_s;
const QString TestDocument
    = u"Attention\u00a0: --complet crée un devis d'essai sur la plateforme (compte %1), l'enregistre et en lit les "
      u"données, comme le ferait un utilisateur qui récupère le devis sans rien configurer\u00a0; ce devis reste "
      u"sur la plateforme."_s;
const QString Endpoint = u"Adresse du service\u00a0: %1 (%2)"_s;
const QString EndpointDefault = u"adresse par défaut"_s;
const QString EndpointFromFile = u"clé Service/Adresse"_s;
const QString NoProxy = u"le client du service web n'a pas pu être préparé."_s;
const QString CreateModeDone = u"connexion réussie\u00a0; en mode création le diagnostic s'arrête là, sans créer de "
                               u"document (--complet essaie toute la suite de création sur un devis d'essai)."_s;
const QString AllPassed = u"toutes les étapes ont réussi."_s;
const QString AllPassedWithTestQuote
    = u"toutes les étapes ont réussi\u00a0; le devis d'essai «\u00a0%1\u00a0» reste sur la plateforme."_s;
} // namespace Texts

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

QString missingFileReason(const QString &path)
{
    const QFileInfo info(path);
    const QString full = QDir::toNativeSeparators(info.absoluteFilePath());
    const QString folder = info.absolutePath();
    if (!QFileInfo::exists(folder))
        return Texts::NoFolder.arg(full, QDir::toNativeSeparators(folder));
    return Texts::NoFile.arg(full);
}

// How the mode was written and, where it is no plain 0 or 1, how the connector reads it.
QString modeSource(const std::optional<QString> &written, bool modeInsert)
{
    if (!written)
        return Texts::ModeAbsent;
    const QString text = written->trimmed();
    if (text == u"0"_s || text == u"1"_s)
        return Texts::ModeWritten.arg(text);
    return Texts::ModeWrittenRead.arg(*written, modeInsert ? u"1"_s : u"0"_s);
}

// The file's bytes, for what the reader's values do not show; the reader has read them already.
QByteArray fileBytes(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

} // namespace

ConnectorDiagnostic::ConnectorDiagnostic(QTextStream &out, ReportFormat format)
    : m_report(out, format)
{
}

int ConnectorDiagnostic::run(const QString &configPath, bool complete)
{
    m_report.line(Texts::Title);

    // 1. The configuration, read with the connector's own rules; the messages it would show become lines.
    const QString configLabel = Texts::Configuration.arg(configPath);
    ConnectorConfig config;
    ConfigReading reading;
    QElapsedTimer timer;
    timer.start();
    try {
        reading = readConnectorConfig(configPath, config);
    } catch (...) {
        m_report.failed(configLabel, timer.elapsed());
        return m_report.finish(
            DiagnosticStatus::ConfigurationUnusable, Texts::Unreadable.arg(failureText(currentCallFailure())));
    }
    const QString connectorMessage = readingMessage(reading);
    if (!connectorMessage.isEmpty())
        m_report.line(Texts::ConnectorMessage.arg(DiagnosticReport::oneLine(connectorMessage)));
    m_report.addSecret(fromAnsi(config.motDePasse));
    // The transport's messages name the endpoint as it stands, a password in its user part included.
    m_report.addSecret(QUrl(reading.serviceAddress).password());
    if (reading.outcome == ConfigReading::FileMissing) {
        m_report.failed(configLabel, timer.elapsed());
        return m_report.finish(DiagnosticStatus::ConfigurationUnusable, missingFileReason(configPath));
    }
    const qint64 readingTime = timer.elapsed();
    const ConfigFindings findings = findConfigProblems(fileBytes(configPath));
    if (reading.outcome == ConfigReading::Complete)
        m_report.passed(configLabel, readingTime);
    else
        m_report.failed(configLabel, readingTime);
    for (const QString &warning : findings.warnings)
        m_report.line(warning);
    if (reading.outcome == ConfigReading::InvalidServiceAddress) {
        const QString rule = brokenAddressRule(DiagnosticReport::displayedAddress(reading.serviceAddress));
        return m_report.finish(DiagnosticStatus::ConfigurationUnusable,
            Texts::InvalidAddress.arg(DiagnosticReport::oneLine(connectorMessage), rule));
    }
    if (reading.outcome == ConfigReading::Incomplete)
        return m_report.finish(DiagnosticStatus::ConfigurationUnusable, incompleteReason(reading.missing));

    // 2. The version, compared as the session start compares it.
    const QString version = fromAnsi(config.version);
    const QString versionLabel = Texts::Version.arg(version);
    timer.restart();
    if (!SessionChecks::versionAccepted(config.version)) {
        m_report.failed(versionLabel, timer.elapsed());
        return m_report.finish(DiagnosticStatus::ConfigurationUnusable,
            Texts::UpdateModule.arg(ConnectorTexts::updateModule(), version, fromAnsi(ExpectedConfigVersion)));
    }
    m_report.passed(versionLabel, timer.elapsed());

    const SessionValues values {fromAnsi(config.compte), fromAnsi(config.identifiant), fromAnsi(config.motDePasse),
        fromAnsi(config.refProd), fromAnsi(config.refFourn), fromAnsi(config.devisRef), fromAnsi(config.devisId)};
    const QString mode = modeSource(findings.modeInsertText, config.modeInsert);
    if (config.modeInsert)
        m_report.line(Texts::ModeCreate.arg(mode) + (complete ? QString() : Texts::ModeCreateLoginOnly));
    else
        m_report.line(Texts::ModeReopen.arg(values.devisRef, mode));

    // The proxy the connector would call, built the connector's one way.
    NS_quorvane_plinthor::_di_QuorvanePortType proxy;
    try {
        proxy = ConnectorProxy::build(reading.serviceAddress);
    } catch (...) {
        return m_report.finish(
            DiagnosticStatus::ServiceFailed, Texts::NoProxy + u' ' + failureText(currentCallFailure()));
    }
    NS_quorvane_plinthor::QuorvanePortType *service = proxy.get();
    if (!service)
        return m_report.finish(DiagnosticStatus::ServiceFailed, Texts::NoProxy);
    const bool defaultEndpoint = reading.serviceAddress.isEmpty();
    const QString endpoint = defaultEndpoint ? NS_quorvane_plinthor::DefaultEndpointUrl : reading.serviceAddress;
    m_report.line(Texts::Endpoint.arg(DiagnosticReport::displayedAddress(endpoint),
        defaultEndpoint ? Texts::EndpointDefault : Texts::EndpointFromFile));
    const QUrl endpointUrl(endpoint.trimmed());
    m_report.line(proxyLine(endpointUrl));

    // 3. The service steps, with the values of the file.
    SessionSteps steps(m_report, *service, endpointUrl, values);
    if (!steps.logIn())
        return m_report.finish(DiagnosticStatus::ServiceFailed, steps.failure());
    if (config.modeInsert && !complete)
        return m_report.finish(DiagnosticStatus::Passed, Texts::CreateModeDone);
    if (config.modeInsert) {
        m_report.line(Texts::TestDocument.arg(values.compte));
        if (!steps.createAndRetrieve())
            return m_report.finish(DiagnosticStatus::ServiceFailed, steps.failure());
        return m_report.finish(DiagnosticStatus::Passed, Texts::AllPassedWithTestQuote.arg(steps.savedReference()));
    }
    if (!steps.reopen())
        return m_report.finish(DiagnosticStatus::ServiceFailed, steps.failure());
    return m_report.finish(DiagnosticStatus::Passed, Texts::AllPassed);
}
