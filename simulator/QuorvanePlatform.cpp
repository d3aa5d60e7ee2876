// ConfigurateurZembrel local platform: an HTTP server on 127.0.0.1 that speaks the Quorvane SOAP contract and
// serves the configurator page.
// SPDX-License-Identifier: MIT
#include "QuorvanePlatform.h"

#include "ConfiguratorPage.h"
#include "QuorvaneContract.h"
#include "QuorvaneWsdl.h"
#include "SoapAnswerWriter.h"
#include "SoapRequestReader.h"

#include <QtCore/QFile>
#include <QtCore/QHash>
#include <QtCore/QMutex>
#include <QtCore/QMutexLocker>
#include <QtCore/QPointer>
#include <QtCore/QRandomGenerator>
#include <QtCore/QTimer>
#include <QtCore/QUrlQuery>
#include <QtHttpServer/QAbstractHttpServer>
#include <QtHttpServer/QHttpServerRequest>
#include <QtHttpServer/QHttpServerResponder>
#include <QtNetwork/QHostAddress>
#include <QtNetwork/QTcpSocket>

#include <array>
#include <functional>
#include <map>

using namespace Qt::Literals::StringLiterals;
using StatusCode = QHttpServerResponder::StatusCode;

namespace {

const QString InterfaceNs = QString::fromUtf16(QuorvaneContract::InterfaceNamespace);

const QStringList &operationNames()
{
    static const QStringList names = {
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
    return names;
}

struct ScenarioName
{
    QuorvanePlatform::Scenario scenario;
    const char16_t *name;
};
constexpr std::array<ScenarioName, 6> ScenarioNames = {{
    {QuorvanePlatform::Scenario::Normal, u"normal"},
    {QuorvanePlatform::Scenario::InfoClientRefusee, u"info-client-refusee"},
    {QuorvanePlatform::Scenario::ReferenceVide, u"reference-vide"},
    {QuorvanePlatform::Scenario::XmlVide, u"xml-vide"},
    {QuorvanePlatform::Scenario::Lent, u"lent"},
    {QuorvanePlatform::Scenario::GrosXml, u"gros-xml"},
}};

const QByteArray XmlType = "text/xml; charset=utf-8";
const QByteArray HtmlType = "text/html; charset=utf-8";
const QByteArray TextType = "text/plain; charset=utf-8";
// The pages may load nothing but this server's own style sheet and script.
const QByteArray PagePolicy = "default-src 'none'; style-src 'self'; script-src 'self'; img-src 'self'; "
                              "form-action 'self'; base-uri 'none'; frame-ancestors 'none'";

// Qt's server keeps every connection open; a client that asked for "Connection: close" (PHP's stream wrapper
// does, and reads until the end of the stream) would otherwise wait for its own time-out. The wish is noted on
// the socket, so that an answer held back by the "lent" scenario honours it too.
constexpr char CloseProperty[] = "zembrelCloseAfterAnswer";

void noteConnectionWish(const QHttpServerRequest &request, QTcpSocket *socket)
{
    bool close = false;
    for (const auto &[key, value] : request.headers()) {
        if (key.compare("Connection", Qt::CaseInsensitive) == 0)
            close = value.toLower().contains("close");
    }
    if (socket)
        socket->setProperty(CloseProperty, close);
}

void send(QHttpServerResponder &responder, const QByteArray &body, const QByteArray &contentType,
    StatusCode status = StatusCode::Ok, const QByteArray &allow = QByteArray())
{
    QTcpSocket *socket = responder.socket();
    const bool close = socket && socket->property(CloseProperty).toBool();
    responder.writeStatusLine(status);
    responder.writeHeader("Content-Type", contentType);
    responder.writeHeader("Content-Length", QByteArray::number(body.size()));
    responder.writeHeader("Cache-Control", "no-store");
    if (contentType == HtmlType) {
        responder.writeHeader("Content-Security-Policy", PagePolicy);
        responder.writeHeader("X-Content-Type-Options", "nosniff");
    }
    if (!allow.isEmpty())
        responder.writeHeader("Allow", allow);
    if (close)
        responder.writeHeader("Connection", "close");
    responder.writeBody(body);
    if (close)
        socket->disconnectFromHost();
}

QByteArray headerValue(const QHttpServerRequest &request, const QByteArray &name, bool *present = nullptr)
{
    for (const auto &[key, value] : request.headers()) {
        if (key.compare(name, Qt::CaseInsensitive) == 0) {
            if (present)
                *present = true;
            return value;
        }
    }
    if (present)
        *present = false;
    return QByteArray();
}

QString percent(const QString &value)
{
    return QString::fromLatin1(QUrl::toPercentEncoding(value));
}

// One page, text in WinAnsi: enough for a PDF viewer to show the quote's reference and total.
QByteArray quotePdf(const PlatformQuote &quote)
{
    auto pdfText = [](const QString &text) {
        QByteArray latin = text.toLatin1();
        latin.replace('\\', "\\\\").replace('(', "\\(").replace(')', "\\)");
        return latin;
    };
    QStringList lines = {u"Devis %1"_s.arg(quote.reference), u"Compte : %1"_s.arg(quote.account)};
    if (quote.hasProduct) {
        lines << u"Produit : %1 (%2)"_s.arg(productLabel(quote.refProd), quote.refProd)
              << u"Dimensions : %1 x %2 mm"_s.arg(quote.configuration.width).arg(quote.configuration.height)
              << u"Total HT : %1 EUR"_s.arg(decimalAmount(quote.configuration.totalCents()));
    }
    QByteArray stream = "BT /F1 14 Tf 56 780 Td 20 TL\n";
    for (const QString &line : std::as_const(lines))
        stream += "(" + pdfText(line) + ") Tj T*\n";
    stream += "ET\n";

    const QList<QByteArray> objects = {
        "<< /Type /Catalog /Pages 2 0 R >>",
        "<< /Type /Pages /Kids [3 0 R] /Count 1 >>",
        "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 595 842] /Contents 4 0 R "
        "/Resources << /Font << /F1 5 0 R >> >> >>",
        "<< /Length " + QByteArray::number(stream.size()) + " >>\nstream\n" + stream + "endstream",
        "<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica /Encoding /WinAnsiEncoding >>",
    };
    QByteArray pdf = "%PDF-1.4\n";
    QList<qsizetype> offsets;
    for (qsizetype i = 0; i < objects.size(); ++i) {
        offsets.append(pdf.size());
        pdf += QByteArray::number(i + 1) + " 0 obj\n" + objects.at(i) + "\nendobj\n";
    }
    const qsizetype xref = pdf.size();
    pdf += "xref\n0 " + QByteArray::number(objects.size() + 1) + "\n0000000000 65535 f \n";
    for (const qsizetype offset : std::as_const(offsets))
        pdf += QByteArray::number(offset).rightJustified(10, '0') + " 00000 n \n";
    pdf += "trailer\n<< /Size " + QByteArray::number(objects.size() + 1) + " /Root 1 0 R >>\nstartxref\n"
        + QByteArray::number(xref) + "\n%%EOF\n";
    return pdf;
}

// QAbstractHttpServer rather than QHttpServer's router: one entry point sees every request, so the endpoint can
// answer a SOAP fault, not a bare 404, whatever arrives.
class PlatformHttpServer : public QAbstractHttpServer
{
public:
    std::function<void(const QHttpServerRequest &, QHttpServerResponder &&)> handler;

protected:
    bool handleRequest(const QHttpServerRequest &request, QTcpSocket *socket) override
    {
        noteConnectionWish(request, socket);
        handler(request, makeResponder(request, socket));
        return true;
    }
    void missingHandler(const QHttpServerRequest &request, QTcpSocket *socket) override
    {
        makeResponder(request, socket).write(StatusCode::NotFound);
    }
};

struct Session
{
    QString account;
    QString login;
    int currentQuote = 0;
};

struct Answer
{
    QByteArray body;
    bool fault = false;
    int failureCode = 0;
};

} // namespace

class QuorvanePlatform::Private
{
public:
    explicit Private(QuorvanePlatform *owner)
        : q(owner)
    {
    }

    ~Private()
    {
        // Held answers go before the server and its sockets, while every socket they point at still exists.
        pending.clear();
    }

    QuorvanePlatform *q;
    PlatformHttpServer server;
    quint16 port = 0;
    Scenario scenario = Scenario::Normal;
    std::chrono::milliseconds answerDelay = DefaultAnswerDelay;
    qint64 largeXmlSize = DefaultLargeXmlSize;
    QList<PlatformAccount> accounts = {PlatformAccounts::demoAccount()};
    bool demoAccount = true;

    QHash<QString, Session> sessions;
    std::map<int, PlatformQuote> quotes;
    int lastQuoteId = 0;
    int lastReferenceNumber = 0;

    mutable QMutex journalMutex;
    QList<RecordedCall> journal;
    int rejected = 0;

    struct Pending
    {
        std::unique_ptr<QHttpServerResponder> responder;
        QPointer<QTcpSocket> socket;
        QMetaObject::Connection disconnected;
        ~Pending() { QObject::disconnect(disconnected); }
    };
    std::map<quint64, std::unique_ptr<Pending>> pending;
    quint64 lastPendingId = 0;

    QString base() const { return u"http://127.0.0.1:%1"_s.arg(port); }

    void handle(const QHttpServerRequest &request, QHttpServerResponder &&responder);
    void handleSoap(const QHttpServerRequest &request, QHttpServerResponder &&responder);
    void reply(QHttpServerResponder &&responder, const QByteArray &body, StatusCode status);
    Answer dispatch(RecordedCall &call);

    void handleConfigurator(const QHttpServerRequest &request, QHttpServerResponder &responder);
    void handleSave(const QHttpServerRequest &request, QHttpServerResponder &responder);
    void handleProductList(const QHttpServerRequest &request, QHttpServerResponder &responder);
    void handlePdf(const QHttpServerRequest &request, QHttpServerResponder &responder);

    QString newToken() const;
    QString configuratorUrl(
        const QString &session, const QString &refProd, const QString &refFourn, const QString &idPos) const;
    PlatformQuote *current(const QString &session);
    PlatformQuote *findReference(const QString &account, const QString &reference);
    ConfiguratorPage::Context pageContext(
        const QString &session, const QString &refProd, const QString &refFourn, const QString &idPos);
};

QString QuorvanePlatform::Private::newToken() const
{
    // 128 bits from the system's secure generator: a session token must not be guessable.
    std::array<quint32, 4> words {};
    QRandomGenerator::system()->fillRange(words.data(), words.size());
    QString token;
    for (const quint32 word : words)
        token += u"%1"_s.arg(word, 8, 16, QChar(u'0'));
    return token;
}

QString QuorvanePlatform::Private::configuratorUrl(
    const QString &session, const QString &refProd, const QString &refFourn, const QString &idPos) const
{
    return u"%1/configurateur?session=%2&refProd=%3&refFourn=%4&idPos=%5"_s.arg(
        base(), percent(session), percent(refProd), percent(refFourn), percent(idPos));
}

PlatformQuote *QuorvanePlatform::Private::current(const QString &session)
{
    const auto s = sessions.constFind(session);
    if (s == sessions.constEnd() || s->currentQuote == 0)
        return nullptr;
    const auto quote = quotes.find(s->currentQuote);
    return quote == quotes.end() ? nullptr : &quote->second;
}

PlatformQuote *QuorvanePlatform::Private::findReference(const QString &account, const QString &reference)
{
    if (reference.isEmpty())
        return nullptr;
    for (auto &[id, quote] : quotes) {
        if (quote.account == account && quote.reference == reference)
            return &quote;
    }
    return nullptr;
}

void QuorvanePlatform::Private::handle(const QHttpServerRequest &request, QHttpServerResponder &&responder)
{
    const QString path = request.url().path();
    const auto method = request.method();
    const bool get = method == QHttpServerRequest::Method::Get;
    const bool post = method == QHttpServerRequest::Method::Post;

    if (path == QString::fromUtf16(QuorvaneContract::EndpointPath)) {
        if (post)
            return handleSoap(request, std::move(responder));
        if (get && request.url().hasQuery() && request.url().query().compare(u"wsdl"_s, Qt::CaseInsensitive) == 0)
            return send(responder, quorvaneWsdl(q->endpointUrl().toString()).toUtf8(), XmlType);
        return send(responder, u"Ce point d'accès SOAP n'accepte que des requêtes POST.\n"_s.toUtf8(), TextType,
            StatusCode::MethodNotAllowed, "POST");
    }
    if (get && path == QString::fromUtf16(QuorvaneContract::WsdlPath))
        return send(responder, quorvaneWsdl(q->endpointUrl().toString()).toUtf8(), XmlType);
    if (get && path == u"/configurateur")
        return handleConfigurator(request, responder);
    if (post && path == QLatin1StringView(ConfiguratorPage::SavePath))
        return handleSave(request, responder);
    if (get
        && (path == QLatin1StringView(ConfiguratorPage::StyleSheetPath)
            || path == QLatin1StringView(ConfiguratorPage::ScriptPath))) {
        const bool css = path.endsWith(u".css");
        QFile file(u":/simulator/page/"_s + path.section(u'/', -1));
        if (!file.open(QIODevice::ReadOnly))
            return send(responder, QByteArray(), TextType, StatusCode::InternalServerError);
        return send(responder, file.readAll(),
            css ? QByteArray("text/css; charset=utf-8") : QByteArray("text/javascript; charset=utf-8"));
    }
    if (get && path == u"/configurateurs")
        return handleProductList(request, responder);
    if (get && path == u"/devis/pdf")
        return handlePdf(request, responder);
    // Browsers ask for an icon on their own; "nothing" is an answer, a 404 would be an error in their console.
    if (get && path == u"/favicon.ico")
        return send(responder, QByteArray(), TextType, StatusCode::NoContent);
    if (get && path == u"/")
        return send(responder,
            ConfiguratorPage::home(q->endpointUrl().toString(), q->wsdlUrl().toString(), demoAccount), HtmlType);
    send(responder,
        ConfiguratorPage::notice(u"Page introuvable"_s, u"Cette plateforme ne connaît pas la page « %1 »."_s.arg(path)),
        HtmlType, StatusCode::NotFound);
}

void QuorvanePlatform::Private::reply(QHttpServerResponder &&responder, const QByteArray &body, StatusCode status)
{
    if (scenario != Scenario::Lent || answerDelay.count() <= 0) {
        send(responder, body, XmlType, status);
        return;
    }
    // The answer waits on a timer; a client that gives up meanwhile takes its held answer with it, so nothing is
    // ever written to a socket that is gone.
    const quint64 id = ++lastPendingId;
    auto held = std::make_unique<Pending>();
    held->socket = responder.socket();
    held->responder = std::make_unique<QHttpServerResponder>(std::move(responder));
    if (held->socket) {
        held->disconnected
            = QObject::connect(held->socket, &QTcpSocket::disconnected, q, [this, id] { pending.erase(id); });
    }
    pending.emplace(id, std::move(held));
    QTimer::singleShot(answerDelay, q, [this, id, body, status] {
        const auto it = pending.find(id);
        if (it == pending.end())
            return;
        std::unique_ptr<Pending> held = std::move(it->second);
        pending.erase(it);
        if (held->socket && held->socket->state() == QAbstractSocket::ConnectedState)
            send(*held->responder, body, XmlType, status);
    });
}

void QuorvanePlatform::Private::handleSoap(const QHttpServerRequest &request, QHttpServerResponder &&responder)
{
    const QByteArray body = request.body();
    auto refuse = [&](const QString &code, const QString &text) {
        {
            QMutexLocker lock(&journalMutex);
            ++rejected;
        }
        reply(std::move(responder), SoapAnswerWriter::messageFault(code, text), StatusCode::InternalServerError);
    };

    if (body.size() > MaximumRequestBytes) {
        return refuse(u"Client"_s,
            u"Requête SOAP refusée : elle fait %1 octets, au plus %2 sont acceptés."_s.arg(
                QString::number(body.size()), QString::number(MaximumRequestBytes)));
    }
    SoapRequestReader reader({u"data"_s});
    if (!reader.read(body)) {
        QString code = u"Client"_s;
        if (reader.failure() == SoapRequestReader::Failure::VersionMismatch)
            code = u"VersionMismatch"_s;
        else if (reader.failure() == SoapRequestReader::Failure::MustUnderstand)
            code = u"MustUnderstand"_s;
        return refuse(code, reader.failureText());
    }
    if (reader.operationNamespace() != InterfaceNs) {
        return refuse(u"Client"_s,
            u"Requête SOAP refusée : l'opération « %1 » est dans l'espace de noms « %2 » "
            u"au lieu de « %3 »."_s.arg(reader.operation(), reader.operationNamespace(), InterfaceNs));
    }
    if (!operationNames().contains(reader.operation()))
        return refuse(
            u"Client"_s, u"Requête SOAP refusée : l'opération « %1 » n'existe pas."_s.arg(reader.operation()));

    RecordedCall call;
    call.operation = reader.operation();
    call.operationNamespace = reader.operationNamespace();
    call.soapAction = QString::fromUtf8(headerValue(request, "SOAPAction", &call.soapActionPresent));
    call.parameters = reader.parameters();
    call.requestBody = body;

    // Loose, like the platform's own server: absent, quoted or not; but an action naming another operation is
    // a client that mixed two requests up.
    QString action = call.soapAction.trimmed();
    if (action.size() >= 2 && action.startsWith(u'"') && action.endsWith(u'"'))
        action = action.mid(1, action.size() - 2);
    const qsizetype hash = action.lastIndexOf(u'#');
    if (hash >= 0 && action.mid(hash + 1) != call.operation) {
        return refuse(u"Client"_s,
            u"Requête SOAP refusée : l'en-tête SOAPAction « %1 » désigne une autre opération "
            u"que « %2 »."_s.arg(call.soapAction, call.operation));
    }

    const Answer answer = dispatch(call);
    call.fault = answer.fault;
    call.failureCode = answer.failureCode;
    {
        QMutexLocker lock(&journalMutex);
        journal.append(call);
    }
    Q_EMIT q->callRecorded(call);
    reply(std::move(responder), answer.body, answer.fault ? StatusCode::InternalServerError : StatusCode::Ok);
}

Answer QuorvanePlatform::Private::dispatch(RecordedCall &call)
{
    const QString &op = call.operation;
    auto boolean = [&](bool value) { return Answer {SoapAnswerWriter::booleanAnswer(op, value)}; };
    auto string = [&](const QString &value) { return Answer {SoapAnswerWriter::stringAnswer(op, value)}; };
    auto failure = [](int code, const QString &text, const QString &detail) {
        return Answer {SoapAnswerWriter::failure(code, text, detail), true, code};
    };
    auto record = [&](const QString &name) -> const RecordedParameter * {
        const RecordedParameter *p = call.parameter(name);
        return p && p->kind == RecordedParameter::Kind::Record ? p : nullptr;
    };
    auto missing = [&](const QString &name) {
        return Answer {SoapAnswerWriter::messageFault(u"Client"_s,
                           u"Requête SOAP refusée : le paramètre « %1 » de « %2 » est absent ou n'est pas "
                           u"une structure."_s.arg(name, op)),
            true, 0};
    };

    if (op == u"authenticatePlinthor") {
        const QString compte = call.text(u"loginR"_s);
        const QString identifiant = call.text(u"loginU"_s);
        const QString motDePasse = call.text(u"passU"_s);
        for (const PlatformAccount &account : std::as_const(accounts)) {
            if (account.compte == compte && account.identifiant == identifiant && account.motDePasse == motDePasse) {
                const QString token = newToken();
                sessions.insert(token, Session {compte, identifiant, 0});
                return string(token);
            }
        }
        return failure(LoginRefusedCode, u"Identification refusée : compte, identifiant ou mot de passe incorrect."_s,
            u"Aucun utilisateur « %1 » du compte « %2 » n'a ce mot de passe."_s.arg(identifiant, compte));
    }

    const QString token = call.text(u"session"_s);
    const auto sessionIt = sessions.find(token);
    if (sessionIt == sessions.end()) {
        return failure(UnknownSessionCode, u"Session inconnue ou expirée : veuillez vous reconnecter."_s,
            u"La session « %1 » n'est pas ouverte sur cette plateforme."_s.arg(token));
    }
    Session &session = *sessionIt;

    if (op == u"getListAssistant") {
        return Answer {SoapAnswerWriter::assistantArrayAnswer(
            op, {{u"PORTE_GAR"_s, productLabel(u"PORTE_GAR"_s), u"ZEMBREL44"_s, supplierLabel(u"ZEMBREL44"_s)}})};
    }
    if (op == u"createDocument") {
        PlatformQuote quote;
        quote.id = ++lastQuoteId;
        quote.account = session.account;
        quotes.emplace(quote.id, quote);
        session.currentQuote = quote.id;
        return boolean(true);
    }
    if (op == u"setInfoClient") {
        const RecordedParameter *data = record(u"data"_s);
        if (!data)
            return missing(u"data"_s);
        PlatformQuote *quote = current(token);
        if (scenario == Scenario::InfoClientRefusee || !quote)
            return boolean(false);
        quote->clientInfo = data->members;
        return boolean(true);
    }
    if (op == u"setInfoDocument") {
        const RecordedParameter *data = record(u"data"_s);
        if (!data)
            return missing(u"data"_s);
        PlatformQuote *quote = current(token);
        if (!quote)
            return boolean(false);
        QString type = u"DEV"_s;
        if (const RecordedMember *member = data->member(u"type"_s)) {
            if (member->value != u"DEV" && member->value != u"CDE")
                return boolean(false);
            type = member->value;
        }
        quote->documentType = type;
        quote->documentInfo = data->members;
        return boolean(true);
    }
    if (op == u"getUrlProject") {
        const RecordedParameter *data = record(u"data"_s);
        if (!data)
            return missing(u"data"_s);
        const QString refProd = data->memberValue(u"refProd"_s);
        const QString refFourn = data->memberValue(u"refFourn"_s);
        const QString idPos = data->memberValue(u"idPos"_s);
        if (PlatformQuote *quote = current(token)) {
            quote->hasProduct = true;
            quote->refProd = refProd;
            quote->refFourn = refFourn;
            quote->idPos = idPos;
        }
        return string(configuratorUrl(token, refProd, refFourn, idPos));
    }
    if (op == u"getUrlConfigurators") {
        const RecordedParameter *data = record(u"data"_s);
        if (!data)
            return missing(u"data"_s);
        return string(u"%1/configurateurs?session=%2&idPos=%3"_s.arg(
            base(), percent(token), percent(data->memberValue(u"idPos"_s))));
    }
    if (op == u"save") {
        PlatformQuote *quote = current(token);
        if (scenario == Scenario::ReferenceVide || !quote)
            return string(QString());
        if (quote->reference.isEmpty())
            quote->reference = u"%1-%2"_s.arg(quote->documentType).arg(++lastReferenceNumber, 6, 10, QChar(u'0'));
        return string(quote->reference);
    }
    if (op == u"open") {
        PlatformQuote *quote = findReference(session.account, call.text(u"refQuorvane"_s));
        if (!quote)
            return boolean(false);
        session.currentQuote = quote->id;
        return boolean(true);
    }
    if (op == u"getDataConfigurator") {
        const PlatformQuote *quote = findReference(session.account, call.text(u"refQuorvane"_s));
        if (scenario == Scenario::XmlVide || !quote)
            return string(QString());
        if (scenario == Scenario::GrosXml)
            return Answer {SoapAnswerWriter::stringAnswerFromEscaped(op, quote->escapedXmlOfSize(largeXmlSize))};
        return string(quote->toXml());
    }
    // generateUrlPdf, the last of the eleven.
    const QString reference = call.text(u"refQuorvane"_s);
    QStringList urls;
    if (findReference(session.account, reference))
        urls.append(u"%1/devis/pdf?session=%2&ref=%3"_s.arg(base(), percent(token), percent(reference)));
    return Answer {SoapAnswerWriter::stringArrayAnswer(op, urls)};
}

ConfiguratorPage::Context QuorvanePlatform::Private::pageContext(
    const QString &session, const QString &refProd, const QString &refFourn, const QString &idPos)
{
    ConfiguratorPage::Context context;
    context.session = session;
    context.refProd = refProd;
    context.refFourn = refFourn;
    context.idPos = idPos;
    if (const PlatformQuote *quote = current(session)) {
        context.hasQuote = true;
        context.quoteReference = quote->reference;
        context.configuration = quote->configuration;
    }
    return context;
}

void QuorvanePlatform::Private::handleConfigurator(const QHttpServerRequest &request, QHttpServerResponder &responder)
{
    const QUrlQuery query(request.url());
    auto value = [&](const QString &key) { return query.queryItemValue(key, QUrl::FullyDecoded); };
    const QString session = value(u"session"_s);
    if (!sessions.contains(session)) {
        return send(responder,
            ConfiguratorPage::notice(u"Session inconnue"_s,
                u"Cette session est inconnue ou a expiré : relancez la configuration "
                u"depuis votre logiciel de devis."_s),
            HtmlType, StatusCode::Forbidden);
    }
    const QString refProd = value(u"refProd"_s);
    if (refProd != u"PORTE_GAR") {
        return send(responder,
            ConfiguratorPage::notice(
                u"Produit inconnu"_s, u"Le produit « %1 » n'est pas proposé par ce configurateur."_s.arg(refProd)),
            HtmlType, StatusCode::NotFound);
    }
    send(responder, ConfiguratorPage::form(pageContext(session, refProd, value(u"refFourn"_s), value(u"idPos"_s))),
        HtmlType);
}

void QuorvanePlatform::Private::handleSave(const QHttpServerRequest &request, QHttpServerResponder &responder)
{
    QByteArray body = request.body();
    if (body.size() > 64 * 1024) {
        return send(responder,
            ConfiguratorPage::notice(u"Formulaire refusé"_s, u"Le formulaire envoyé est trop volumineux."_s), HtmlType,
            StatusCode::PayloadTooLarge);
    }
    // In a form body '+' stands for a space; QUrlQuery only knows percent escapes.
    body.replace('+', "%20");
    const QUrlQuery form(QString::fromUtf8(body));
    auto value = [&](const QString &key) { return form.queryItemValue(key, QUrl::FullyDecoded); };
    const QString session = value(u"session"_s);
    const QString backUrl = configuratorUrl(session, value(u"refProd"_s), value(u"refFourn"_s), value(u"idPos"_s));
    if (!sessions.contains(session)) {
        return send(responder,
            ConfiguratorPage::notice(u"Session inconnue"_s,
                u"Cette session est inconnue ou a expiré : la configuration n'a pas été "
                u"enregistrée."_s),
            HtmlType, StatusCode::Forbidden);
    }
    PlatformQuote *quote = current(session);
    if (!quote) {
        return send(responder,
            ConfiguratorPage::notice(u"Aucun devis ouvert"_s,
                u"Aucun devis n'est ouvert dans cette session : la configuration n'a pas "
                u"été enregistrée."_s,
                backUrl),
            HtmlType, StatusCode::Conflict);
    }
    DoorConfiguration configuration;
    QStringList errors;
    if (!DoorConfiguration::fromForm(form, &configuration, &errors))
        return send(responder, ConfiguratorPage::formErrors(errors, backUrl), HtmlType, StatusCode::BadRequest);

    quote->configuration = configuration;
    quote->configurationSaved = true;
    if (!quote->hasProduct) {
        quote->hasProduct = true;
        quote->refProd = value(u"refProd"_s);
        quote->refFourn = value(u"refFourn"_s);
        quote->idPos = value(u"idPos"_s);
    }
    const QString reference = quote->reference;
    send(responder,
        ConfiguratorPage::confirmation(
            pageContext(session, value(u"refProd"_s), value(u"refFourn"_s), value(u"idPos"_s)), backUrl),
        HtmlType);
    Q_EMIT q->configurationSaved(session, reference);
}

void QuorvanePlatform::Private::handleProductList(const QHttpServerRequest &request, QHttpServerResponder &responder)
{
    const QUrlQuery query(request.url());
    const QString session = query.queryItemValue(u"session"_s, QUrl::FullyDecoded);
    const QString idPos = query.queryItemValue(u"idPos"_s, QUrl::FullyDecoded);
    if (!sessions.contains(session)) {
        return send(responder,
            ConfiguratorPage::notice(u"Session inconnue"_s, u"Cette session est inconnue ou a expiré."_s), HtmlType,
            StatusCode::Forbidden);
    }
    send(responder,
        ConfiguratorPage::productList(idPos,
            {{u"%1 — %2"_s.arg(productLabel(u"PORTE_GAR"_s), supplierLabel(u"ZEMBREL44"_s)),
                configuratorUrl(session, u"PORTE_GAR"_s, u"ZEMBREL44"_s, idPos)}}),
        HtmlType);
}

void QuorvanePlatform::Private::handlePdf(const QHttpServerRequest &request, QHttpServerResponder &responder)
{
    const QUrlQuery query(request.url());
    const auto session = sessions.constFind(query.queryItemValue(u"session"_s, QUrl::FullyDecoded));
    const PlatformQuote *quote = session == sessions.constEnd()
        ? nullptr
        : findReference(session->account, query.queryItemValue(u"ref"_s, QUrl::FullyDecoded));
    if (!quote) {
        return send(responder, ConfiguratorPage::notice(u"Devis introuvable"_s, u"Ce devis est introuvable."_s),
            HtmlType, StatusCode::NotFound);
    }
    send(responder, quotePdf(*quote), "application/pdf");
}

// ---------------------------------------------------------------------------------------------------------------

std::optional<QuorvanePlatform::Scenario> QuorvanePlatform::scenarioFromName(const QString &name)
{
    for (const ScenarioName &entry : ScenarioNames) {
        if (name == QStringView(entry.name))
            return entry.scenario;
    }
    return std::nullopt;
}

QString QuorvanePlatform::scenarioName(Scenario scenario)
{
    for (const ScenarioName &entry : ScenarioNames) {
        if (entry.scenario == scenario)
            return QString::fromUtf16(entry.name);
    }
    return QString();
}

QStringList QuorvanePlatform::scenarioNames()
{
    QStringList names;
    for (const ScenarioName &entry : ScenarioNames)
        names.append(QString::fromUtf16(entry.name));
    return names;
}

QuorvanePlatform::QuorvanePlatform(QObject *parent)
    : QObject(parent)
    , d(std::make_unique<Private>(this))
{
    qRegisterMetaType<RecordedCall>();
    d->server.handler = [this](const QHttpServerRequest &request, QHttpServerResponder &&responder) {
        d->handle(request, std::move(responder));
    };
}

QuorvanePlatform::~QuorvanePlatform() = default;

quint16 QuorvanePlatform::listen(quint16 port)
{
    if (d->port != 0)
        return d->port;
    d->port = d->server.listen(QHostAddress::LocalHost, port);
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

void QuorvanePlatform::setScenario(Scenario scenario)
{
    d->scenario = scenario;
}

QuorvanePlatform::Scenario QuorvanePlatform::scenario() const
{
    return d->scenario;
}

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
    d->largeXmlSize = bytes;
}

qint64 QuorvanePlatform::largeXmlSize() const
{
    return d->largeXmlSize;
}

void QuorvanePlatform::setAccounts(const QList<PlatformAccount> &accounts)
{
    d->accounts = accounts;
    d->demoAccount = false;
}

void QuorvanePlatform::addAccount(const QString &compte, const QString &identifiant, const QString &motDePasse)
{
    if (d->demoAccount) {
        d->accounts.clear();
        d->demoAccount = false;
    }
    d->accounts.append({compte, identifiant, motDePasse});
}

QList<PlatformAccount> QuorvanePlatform::accounts() const
{
    return d->accounts;
}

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
    return d->demoAccount;
}

QList<RecordedCall> QuorvanePlatform::calls() const
{
    QMutexLocker lock(&d->journalMutex);
    return d->journal;
}

QStringList QuorvanePlatform::callOperations() const
{
    QMutexLocker lock(&d->journalMutex);
    QStringList operations;
    for (const RecordedCall &call : std::as_const(d->journal))
        operations.append(call.operation);
    return operations;
}

void QuorvanePlatform::clearCalls()
{
    QMutexLocker lock(&d->journalMutex);
    d->journal.clear();
    d->rejected = 0;
}

int QuorvanePlatform::rejectedRequestCount() const
{
    QMutexLocker lock(&d->journalMutex);
    return d->rejected;
}

int QuorvanePlatform::sessionCount() const
{
    return int(d->sessions.size());
}

std::optional<PlatformQuote> QuorvanePlatform::quoteByReference(const QString &reference) const
{
    for (const auto &[id, quote] : d->quotes) {
        if (!reference.isEmpty() && quote.reference == reference)
            return quote;
    }
    return std::nullopt;
}

std::optional<PlatformQuote> QuorvanePlatform::currentQuote(const QString &session) const
{
    if (const PlatformQuote *quote = d->current(session))
        return *quote;
    return std::nullopt;
}
