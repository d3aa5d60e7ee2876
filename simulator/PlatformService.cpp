// ConfigurateurZembrel local platform: the service itself (accounts, sessions, quotes, the eleven operations and
// the scenarios that change them), with no HTTP and no SOAP around it.
// SPDX-License-Identifier: MIT
#include "simulator/PlatformService.h"

#include "simulator/SiteAddresses.h"

#include <QtCore/QRandomGenerator>

#include <array>

using namespace Qt::Literals::StringLiterals;
using PlatformScenario::Scenario;

namespace {

// Keeps accounts, sessions by token and quotes by id in memory, and answers each operation from
// them. authenticatePlinthor opens a session and createDocument gives it a current quote, which
// setInfoClient, setInfoDocument, getUrlProject, saveDoor and save then reach through current().
// save gives that quote its reference, by which open, getDataConfigurator and generateUrlPdf find
// it again through find(), within the session's account. The scenario is read during each call it
// can change, so a new one acts from the next call on.
QString newToken()
{
    // 128 bits from the system's secure generator: a session token must not be guessable.
    std::array<quint32, 4> words {};
    QRandomGenerator::system()->fillRange(words.data(), words.size());
    QString token;
    // Each word is padded to eight hex digits, so 0x1f becomes "0000001f" and the token has 4 x 8
    // = 32 digits whatever the values.
    for (const quint32 word : words)
        token += u"%1"_s.arg(word, 8, 16, QChar(u'0'));
    return token;
}

} // namespace

void PlatformService::setBaseUrl(const QString &baseUrl)
{
    m_baseUrl = baseUrl;
}

QString PlatformService::baseUrl() const
{
    return m_baseUrl;
}

void PlatformService::setScenario(Scenario scenario)
{
    m_scenario = scenario;
}

Scenario PlatformService::scenario() const
{
    return m_scenario;
}

void PlatformService::setLargeXmlSize(qint64 bytes)
{
    m_largeXmlSize = bytes;
}

qint64 PlatformService::largeXmlSize() const
{
    return m_largeXmlSize;
}

void PlatformService::setAccounts(const QList<PlatformAccount> &accounts)
{
    m_accounts = accounts;
    // Cleared even for an empty list, so that a later addAccount appends to the given accounts
    // instead of replacing them.
    m_demoAccount = false;
}

void PlatformService::addAccount(const PlatformAccount &account)
{
    // The first account added takes the place of the demo account; the second joins the first, as
    // the flag is off by then.
    if (m_demoAccount) {
        m_accounts.clear();
        m_demoAccount = false;
    }
    m_accounts.append(account);
}

QList<PlatformAccount> PlatformService::accounts() const
{
    return m_accounts;
}

bool PlatformService::usesDemoAccount() const
{
    return m_demoAccount;
}

std::optional<QString> PlatformService::authenticatePlinthor(
    const QString &compte, const QString &identifiant, const QString &motDePasse)
{
    for (const PlatformAccount &account : std::as_const(m_accounts)) {
        if (account.compte == compte && account.identifiant == identifiant && account.motDePasse == motDePasse) {
            const QString token = newToken();
            // The account name kept here is what find() filters quotes by, so two sessions of one
            // account see the same saved quotes. The 0 means no current quote yet.
            m_sessions.insert(token, Session {compte, identifiant, 0});
            return token;
        }
    }
    return std::nullopt;
}

QList<AssistantEntry> PlatformService::getListAssistant() const
{
    return {{u"PORTE_GAR"_s, productLabel(u"PORTE_GAR"_s), u"ZEMBREL44"_s, supplierLabel(u"ZEMBREL44"_s)}};
}

bool PlatformService::createDocument(const QString &session)
{
    const auto s = m_sessions.find(session);
    if (s == m_sessions.end())
        return false;
    PlatformQuote quote;
    // Incrementing first makes the lowest id 1, which leaves 0 free as the mark of a session
    // without a quote.
    quote.id = ++m_lastQuoteId;
    quote.account = s->account;
    m_quotes.emplace(quote.id, quote);
    // The session's former quote stays in m_quotes, but open can bring it back only if save gave
    // it a reference.
    s->currentQuote = quote.id;
    return true;
}

bool PlatformService::setInfoClient(const QString &session, const QList<RecordedMember> &members)
{
    PlatformQuote *quote = current(session);
    // Refused before anything is stored, so the quote keeps the client details it had.
    if (m_scenario == Scenario::InfoClientRefusee || !quote)
        return false;
    quote->clientInfo = members;
    return true;
}

bool PlatformService::setInfoDocument(const QString &session, const QList<RecordedMember> &members)
{
    PlatformQuote *quote = current(session);
    if (!quote)
        return false;
    QString type = u"DEV"_s;
    // Only the first "type" member counts, and without one the type is DEV. The quote is written
    // after the loop, so a refused type leaves it as it was.
    for (const RecordedMember &member : members) {
        if (member.name != u"type")
            continue;
        if (member.value != u"DEV" && member.value != u"CDE")
            return false;
        type = member.value;
        break;
    }
    // Both fields are replaced: a second call without a type turns a CDE quote back into DEV,
    // while a reference already given keeps its prefix.
    quote->documentType = type;
    quote->documentInfo = members;
    return true;
}

QString PlatformService::getUrlProject(
    const QString &session, const QString &refProd, const QString &refFourn, const QString &idPos)
{
    // Without a current quote the product is not noted, yet an address is still answered.
    if (PlatformQuote *quote = current(session)) {
        quote->hasProduct = true;
        quote->refProd = refProd;
        quote->refFourn = refFourn;
        quote->idPos = idPos;
    }
    return SiteAddresses::configurator(m_baseUrl, session, refProd, refFourn, idPos);
}

QString PlatformService::getUrlConfigurators(const QString &session, const QString &idPos) const
{
    return SiteAddresses::configuratorList(m_baseUrl, session, idPos);
}

QString PlatformService::save(const QString &session)
{
    PlatformQuote *quote = current(session);
    // Both cases leave before the numbering below, so they use up no number.
    if (m_scenario == Scenario::ReferenceVide || !quote)
        return QString();
    // One numbering for every account and type, so that a reference names one quote on the whole platform.
    if (quote->reference.isEmpty())
        quote->reference = u"%1-%2"_s.arg(quote->documentType).arg(++m_lastReferenceNumber, 6, 10, QChar(u'0'));
    // A repeated save answers the same reference. With the counter at 41, the first save of a CDE
    // quote gives "CDE-000042".
    return quote->reference;
}

bool PlatformService::open(const QString &session, const QString &reference)
{
    const PlatformQuote *quote = find(session, reference);
    if (!quote)
        return false;
    // find() has already proved that the token is in m_sessions, so operator[] cannot insert an
    // empty session here.
    m_sessions[session].currentQuote = quote->id;
    return true;
}

ConfiguratorData PlatformService::getDataConfigurator(const QString &session, const QString &reference) const
{
    const PlatformQuote *quote = find(session, reference);
    if (m_scenario == Scenario::XmlVide || !quote)
        return {};
    // Comes after the lookup test, so an unknown reference answers empty in this scenario too.
    if (m_scenario == Scenario::GrosXml)
        return {QString(), quote->escapedXmlOfSize(m_largeXmlSize)};
    return {quote->toXml(), QByteArray()};
}

QStringList PlatformService::generateUrlPdf(const QString &session, const QString &reference) const
{
    if (!find(session, reference))
        return {};
    return {SiteAddresses::quotePdf(m_baseUrl, session, reference)};
}

bool PlatformService::hasSession(const QString &session) const
{
    return m_sessions.contains(session);
}

// Callers get a copy: it does not follow later changes to the quote, and changing it does not
// touch the platform.
std::optional<PlatformQuote> PlatformService::currentQuote(const QString &session) const
{
    if (const PlatformQuote *quote = current(session))
        return *quote;
    return std::nullopt;
}

std::optional<PlatformQuote> PlatformService::accountQuote(const QString &session, const QString &reference) const
{
    if (const PlatformQuote *quote = find(session, reference))
        return *quote;
    return std::nullopt;
}

bool PlatformService::saveDoor(const QString &session, const DoorConfiguration &door, const QString &refProd,
    const QString &refFourn, const QString &idPos)
{
    PlatformQuote *quote = current(session);
    if (!quote)
        return false;
    quote->configuration = door;
    quote->configurationSaved = true;
    if (!quote->hasProduct) {
        quote->hasProduct = true;
        quote->refProd = refProd;
        quote->refFourn = refFourn;
        quote->idPos = idPos;
    }
    return true;
}

int PlatformService::sessionCount() const
{
    return int(m_sessions.size());
}

std::optional<PlatformQuote> PlatformService::quoteByReference(const QString &reference) const
{
    for (const auto &[id, quote] : m_quotes) {
        // Unsaved quotes have an empty reference; without the first test an empty argument would
        // match one of them.
        if (!reference.isEmpty() && quote.reference == reference)
            return quote;
    }
    return std::nullopt;
}

PlatformQuote *PlatformService::current(const QString &session)
{
    // std::as_const selects the const overload, which holds the lookup; without it this method
    // would call itself. Casting const away is legal because the service is not const here.
    return const_cast<PlatformQuote *>(std::as_const(*this).current(session));
}

const PlatformQuote *PlatformService::current(const QString &session) const
{
    const auto s = m_sessions.constFind(session);
    if (s == m_sessions.constEnd() || s->currentQuote == 0)
        return nullptr;
    const auto quote = m_quotes.find(s->currentQuote);
    // Points into the map itself, so writes through it change the stored quote. Inserting other
    // quotes into a std::map does not move this one.
    return quote == m_quotes.end() ? nullptr : &quote->second;
}

// Scans the quotes in id order. Another account's reference gives nullptr just as an unknown one
// does, so callers cannot tell the two apart.
const PlatformQuote *PlatformService::find(const QString &session, const QString &reference) const
{
    const auto s = m_sessions.constFind(session);
    if (s == m_sessions.constEnd() || reference.isEmpty())
        return nullptr;
    for (const auto &[id, quote] : m_quotes) {
        if (quote.account == s->account && quote.reference == reference)
            return &quote;
    }
    return nullptr;
}
