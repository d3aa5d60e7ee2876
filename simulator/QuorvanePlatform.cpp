// ConfigurateurZembrel local platform: an HTTP server on 127.0.0.1 that speaks the Quorvane SOAP contract and
// serves the configurator page: the service, its SOAP endpoint and its site behind one address.
// SPDX-License-Identifier: MIT
#include "simulator/QuorvanePlatform.h"

#include "QuorvaneContract.h"
#include "simulator/CallJournal.h"
#include "simulator/ConfiguratorPage.h"
#include "simulator/ConfiguratorSite.h"
#include "simulator/PlatformHttp.h"
#include "simulator/QuorvaneWsdl.h"
#include "simulator/SiteAddresses.h"

#include <QtCore/QUrlQuery>
#include <QtHttpServer/QHttpServerRequest>
#include <QtNetwork/QHostAddress>

using namespace Qt::Literals::StringLiterals;
using StatusCode = HttpReply::StatusCode;

// Routes the requests of one local HTTP server to the SOAP endpoint or the configurator site, both
// built on the same service. route() chooses by path and method; answerSoap() journals and signals
// a call before its answer leaves, at once or after a delay, and saveForm() signals a door saved
// on the page. The public class hands settings and questions on to the service and the journal.
// listen() has to succeed before the addresses are usable, since they are built from the port.
class QuorvanePlatform::Private
{
public:
    explicit Private(QuorvanePlatform *owner)
        : q(owner)
    {
    }

    // The public object, which owns this one; used for its addresses and to emit its signals.
    QuorvanePlatform *q;
    // The handler uses members declared further down, which is possible because requests arrive
    // only after listen(), once construction is over.
    PlatformHttpServer server {[this](const QHttpServerRequest &request, QHttpServerResponder &&responder) {
        route(request, std::move(responder));
    }};
    // Declared after the server, so that the held replies go before it and its sockets.
    HeldReplies held;
    // 0 means not listening; listen() relies on it to tell a first call from a repeated one.
    quint16 port = 0;
    std::chrono::milliseconds answerDelay = DefaultAnswerDelay;

    // Must stay above the endpoint and the site: members are initialised in declaration order, and
    // both are constructed from it.
    PlatformService service;
    SoapEndpoint endpoint {service};
    ConfiguratorSite site {service};
    CallJournal journal;

    QString base() const { return u"http://127.0.0.1:%1"_s.arg(port); }

    void route(const QHttpServerRequest &request, QHttpServerResponder &&responder);
    void answerSoap(const QHttpServerRequest &request, QHttpServerResponder &&responder);
    void saveForm(const QHttpServerRequest &request, QHttpServerResponder &responder);
};

// The tests run from top to bottom and each match returns, so a request gets one answer. A known
// path asked with the wrong method falls through to notFound(), except the SOAP endpoint, which
// answers MethodNotAllowed itself.
void QuorvanePlatform::Private::route(const QHttpServerRequest &request, QHttpServerResponder &&responder)
{
    const QString path = request.url().path();
    const QUrlQuery query(request.url());
    const auto method = request.method();
    const bool get = method == QHttpServerRequest::Method::Get;
    const bool post = method == QHttpServerRequest::Method::Post;
    // Built for each request, because the description is given the endpoint's address, whose port
    // is known only after listen().
    auto wsdl = [this] {
        return HttpReply {quorvaneWsdl(q->endpointUrl().toString()).toUtf8(), XmlType, StatusCode::Ok, QByteArray()};
    };

    if (path == QString::fromUtf16(QuorvaneContract::EndpointPath)) {
        if (post)
            return answerSoap(request, std::move(responder));
        // The whole query must be "wsdl" in any case: "?WSDL" gets the description, while
        // "?wsdl=1" is refused like a plain GET.
        if (get && request.url().hasQuery() && request.url().query().compare(u"wsdl"_s, Qt::CaseInsensitive) == 0)
            return send(responder, wsdl());
        return send(responder,
            {u"Ce point d'accès SOAP n'accepte que des requêtes POST.\n"_s.toUtf8(), TextType,
                StatusCode::MethodNotAllowed, "POST"});
    }
    if (get && path == QString::fromUtf16(QuorvaneContract::WsdlPath))
        return send(responder, wsdl());
    if (get && path == QString::fromUtf16(SiteAddresses::ConfiguratorPath))
        return send(responder, site.configurator(query));
    if (post && path == QLatin1StringView(ConfiguratorPage::SavePath))
        return saveForm(request, responder);
    if (get
        && (path == QLatin1StringView(ConfiguratorPage::StyleSheetPath)
            || path == QLatin1StringView(ConfiguratorPage::ScriptPath)))
        return send(responder, ConfiguratorSite::pageFile(path));
    if (get && path == QString::fromUtf16(SiteAddresses::ConfiguratorListPath))
        return send(responder, site.configuratorList(query));
    if (get && path == QString::fromUtf16(SiteAddresses::QuotePdfPath))
        return send(responder, site.quotePdf(query));
    // Browsers ask for an icon on their own; "nothing" is an answer, a 404 would be an error in their console.
    if (get && path == u"/favicon.ico")
        return send(responder, {QByteArray(), TextType, StatusCode::NoContent, QByteArray()});
    if (get && path == u"/") {
        return send(responder,
            {ConfiguratorPage::home(q->endpointUrl().toString(), q->wsdlUrl().toString(), service.usesDemoAccount()),
                HtmlType, StatusCode::Ok, QByteArray()});
    }
    send(responder, ConfiguratorSite::notFound(path));
}

void QuorvanePlatform::Private::answerSoap(const QHttpServerRequest &request, QHttpServerResponder &&responder)
{
    // Stays unset when the header is absent, which keeps that case distinct from an empty header.
    std::optional<QString> soapAction;
    if (const auto header = headerValue(request, "SOAPAction"))
        soapAction = QString::fromUtf8(*header);
    const SoapEndpoint::Exchange exchange = endpoint.answer(request.body(), soapAction);
    // A call and a fault are independent: a readable call that ends in a fault is journalled here
    // and still answered with the fault status below.
    if (exchange.call) {
        // Recorded before the signal, so a directly connected slot already finds the call in
        // calls().
        journal.record(*exchange.call);
        Q_EMIT q->callRecorded(*exchange.call);
    } else {
        journal.countRejected();
    }

    // A fault travels with status 500, as SOAP over HTTP expects, and its XML in the body.
    const HttpReply reply {
        exchange.answer, XmlType, exchange.fault ? StatusCode::InternalServerError : StatusCode::Ok, QByteArray()};
    // The call is in the journal at once; only its answer waits.
    if (service.scenario() == Scenario::Lent && answerDelay.count() > 0)
        held.sendLater(std::move(responder), reply, answerDelay);
    else
        send(responder, reply);
}

void QuorvanePlatform::Private::saveForm(const QHttpServerRequest &request, QHttpServerResponder &responder)
{
    std::optional<ConfiguratorSite::SavedDoor> saved;
    // The reply is handed over before the signal, so a slot does not hold up the browser's answer.
    // If the site leaves saved empty, no signal follows.
    send(responder, site.saveForm(request.body(), &saved));
    if (saved)
        Q_EMIT q->configurationSaved(saved->session, saved->quoteReference);
}

std::optional<QuorvanePlatform::Scenario> QuorvanePlatform::scenarioFromName(const QString &name)
{
    return PlatformScenario::fromName(name);
}

QString QuorvanePlatform::scenarioName(Scenario scenario)
{
    return PlatformScenario::name(scenario);
}

QStringList QuorvanePlatform::scenarioNames()
{
    return PlatformScenario::names();
}

QuorvanePlatform::QuorvanePlatform(QObject *parent)
    : QObject(parent)
    , d(std::make_unique<Private>(this))
{
    // Lets callRecorded pass its argument through queued connections, such as one to a receiver in
    // another thread.
    qRegisterMetaType<RecordedCall>();
}

// Defined here, where Private is complete: std::unique_ptr cannot delete a type that is only
// declared, as it is in the header.
QuorvanePlatform::~QuorvanePlatform() = default;

quint16 QuorvanePlatform::listen(quint16 port)
{
    // Once listening, the argument is ignored: after listen(8080) has succeeded, listen(9090)
    // answers 8080. After a failure the port is still 0, so another call tries again.
    if (d->port != 0)
        return d->port;
    d->port = d->server.listen(QHostAddress::LocalHost, port);
    // The service starts its answered addresses with this base. It can be set only now, since port
    // 0 leaves the choice of port to the system.
    d->service.setBaseUrl(d->base());
    return d->port;
}

quint16 QuorvanePlatform::port() const
{
    return d->port;
}

QUrl QuorvanePlatform::baseUrl() const
{
    return QUrl(d->base());
}

QUrl QuorvanePlatform::endpointUrl() const
{
    return QUrl(d->base() + QString::fromUtf16(QuorvaneContract::EndpointPath));
}

QUrl QuorvanePlatform::wsdlUrl() const
{
    return QUrl(d->base() + QString::fromUtf16(QuorvaneContract::WsdlPath));
}

QString QuorvanePlatform::wsdl() const
{
    return quorvaneWsdl(endpointUrl().toString());
}

// May be changed while listening; sessions, quotes and the journal are kept.
void QuorvanePlatform::setScenario(Scenario scenario)
{
    d->service.setScenario(scenario);
}

QuorvanePlatform::Scenario QuorvanePlatform::scenario() const
{
    return d->service.scenario();
}

// Only the lent scenario uses the delay, and zero or a negative value sends answers at once even
// there.
void QuorvanePlatform::setAnswerDelay(std::chrono::milliseconds delay)
{
    d->answerDelay = delay;
}

std::chrono::milliseconds QuorvanePlatform::answerDelay() const
{
    return d->answerDelay;
}

void QuorvanePlatform::setLargeXmlSize(qint64 bytes)
{
    d->service.setLargeXmlSize(bytes);
}

qint64 QuorvanePlatform::largeXmlSize() const
{
    return d->service.largeXmlSize();
}

void QuorvanePlatform::setAccounts(const QList<PlatformAccount> &accounts)
{
    d->service.setAccounts(accounts);
}

void QuorvanePlatform::addAccount(const QString &compte, const QString &identifiant, const QString &motDePasse)
{
    d->service.addAccount({compte, identifiant, motDePasse});
}

QList<PlatformAccount> QuorvanePlatform::accounts() const
{
    return d->service.accounts();
}

// Reads into a local list first, so a file that cannot be read leaves the current accounts in
// place. On success the list replaces them all, the demo account included, instead of adding to
// them.
bool QuorvanePlatform::loadAccounts(const QString &path, QString *error)
{
    QList<PlatformAccount> accounts;
    if (!PlatformAccounts::readFile(path, &accounts, error))
        return false;
    setAccounts(accounts);
    return true;
}

bool QuorvanePlatform::usesDemoAccount() const
{
    return d->service.usesDemoAccount();
}

QList<RecordedCall> QuorvanePlatform::calls() const
{
    return d->journal.calls();
}

QStringList QuorvanePlatform::callOperations() const
{
    return d->journal.operations();
}

// Sessions, quotes and the reference numbering go on unchanged, so a test that clears the journal
// midway must not expect numbers to restart.
void QuorvanePlatform::clearCalls()
{
    d->journal.clear();
}

int QuorvanePlatform::rejectedRequestCount() const
{
    return d->journal.rejectedCount();
}

int QuorvanePlatform::sessionCount() const
{
    return d->service.sessionCount();
}

// Answers a copy and needs no session, so a check can look at a quote of any account.
std::optional<PlatformQuote> QuorvanePlatform::quoteByReference(const QString &reference) const
{
    return d->service.quoteByReference(reference);
}

// An unknown token and a session that has no quote yet both give nullopt; sessionCount() can help
// tell them apart.
std::optional<PlatformQuote> QuorvanePlatform::currentQuote(const QString &session) const
{
    return d->service.currentQuote(session);
}
