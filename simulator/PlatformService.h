// ConfigurateurZembrel local platform: the service itself (accounts, sessions, quotes, the eleven operations and
// the scenarios that change them), with no HTTP and no SOAP around it.
// SPDX-License-Identifier: MIT
#pragma once

#include "simulator/PlatformAccounts.h"
#include "simulator/PlatformQuote.h"
#include "simulator/PlatformScenario.h"
#include "simulator/RecordedCall.h"

#include <QtCore/QHash>
#include <QtCore/QList>
#include <QtCore/QString>
#include <QtCore/QStringList>

#include <map>
#include <optional>

// getDataConfigurator's answer: the quote's XML, empty for an unknown reference; in the gros-xml scenario the grown
// quote instead, already escaped as XML character data (PlatformQuote::escapedXmlOfSize) and xml left empty.
struct ConfiguratorData
{
    QString xml;
    QByteArray escapedXml;
};

// The operations are named as on the wire. Every one but authenticatePlinthor takes a session token that
// authenticatePlinthor answered; the SOAP endpoint refuses any other with a fault before it asks, and here a token
// that is not open gets the answer of a session without a quote.
class PlatformService
{
public:
    static constexpr qint64 DefaultLargeXmlSize = 50'000'000;

    // The answered addresses start with it: "http://127.0.0.1:<port>" once the platform listens.
    void setBaseUrl(const QString &baseUrl);
    QString baseUrl() const;
    void setScenario(PlatformScenario::Scenario scenario);
    PlatformScenario::Scenario scenario() const;
    void setLargeXmlSize(qint64 bytes);
    qint64 largeXmlSize() const;

    // The demo account (DEMO / demo / demo) is the only one until these are used.
    void setAccounts(const QList<PlatformAccount> &accounts);
    void addAccount(const PlatformAccount &account);
    QList<PlatformAccount> accounts() const;
    bool usesDemoAccount() const;

    // A new session token, 32 hex digits; nothing when no account has these three values.
    std::optional<QString> authenticatePlinthor(
        const QString &compte, const QString &identifiant, const QString &motDePasse);
    QList<AssistantEntry> getListAssistant() const;
    bool createDocument(const QString &session);
    bool setInfoClient(const QString &session, const QList<RecordedMember> &members);
    bool setInfoDocument(const QString &session, const QList<RecordedMember> &members);
    QString getUrlProject(
        const QString &session, const QString &refProd, const QString &refFourn, const QString &idPos);
    QString getUrlConfigurators(const QString &session, const QString &idPos) const;
    QString save(const QString &session);
    bool open(const QString &session, const QString &reference);
    ConfiguratorData getDataConfigurator(const QString &session, const QString &reference) const;
    QStringList generateUrlPdf(const QString &session, const QString &reference) const;

    // What the configurator site asks.
    bool hasSession(const QString &session) const;
    std::optional<PlatformQuote> currentQuote(const QString &session) const;
    // A saved quote of the session's account, as open and getDataConfigurator find one.
    std::optional<PlatformQuote> accountQuote(const QString &session, const QString &reference) const;
    // The door saved on the page goes into the session's current quote; false without one. A product that
    // getUrlProject noted on the quote stays; otherwise the page's one is noted.
    bool saveDoor(const QString &session, const DoorConfiguration &door, const QString &refProd,
        const QString &refFourn, const QString &idPos);

    int sessionCount() const;
    // The quote of that reference, whichever account holds it: references are unique across accounts.
    std::optional<PlatformQuote> quoteByReference(const QString &reference) const;

private:
    struct Session
    {
        QString account;
        QString login;
        int currentQuote = 0; // 0: none
    };

    PlatformQuote *current(const QString &session);
    const PlatformQuote *current(const QString &session) const;
    // A saved quote of the session's account.
    const PlatformQuote *find(const QString &session, const QString &reference) const;

    QString m_baseUrl;
    PlatformScenario::Scenario m_scenario = PlatformScenario::Scenario::Normal;
    qint64 m_largeXmlSize = DefaultLargeXmlSize;
    QList<PlatformAccount> m_accounts = {PlatformAccounts::demoAccount()};
    bool m_demoAccount = true;

    QHash<QString, Session> m_sessions;
    std::map<int, PlatformQuote> m_quotes;
    int m_lastQuoteId = 0;
    int m_lastReferenceNumber = 0;
};
