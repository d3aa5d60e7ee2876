// ConfigurateurZembrel local platform: the HTTP side of every answer: headers, connections, answers held back.
// SPDX-License-Identifier: MIT
#include "simulator/PlatformHttp.h"

#include <QtCore/QPointer>
#include <QtCore/QTimer>
#include <QtHttpServer/QHttpServerRequest>
#include <QtNetwork/QTcpSocket>

namespace {

// Writes answers through Qt's HTTP server, at once or after a delay. handleRequest notes on the
// socket whether the client wants the connection closed, then gives the request and its responder
// to the handler; send reads that note back later, even for an answer that waited in HeldReplies.
// This policy accompanies HTML answers only.
const QByteArray PagePolicy = "default-src 'none'; style-src 'self'; script-src 'self'; img-src 'self'; "
                              "form-action 'self'; base-uri 'none'; frame-ancestors 'none'";

// Qt's server keeps every connection open; a client that asked for "Connection: close" (PHP's stream wrapper
// does, and reads until the end of the stream) would otherwise wait for its own time-out. The wish is noted on
// the socket, so that a reply held back honours it too.
constexpr char CloseProperty[] = "zembrelCloseAfterAnswer";

// The property is written for each request, false included, because one open connection can carry
// several requests and an earlier wish must not linger. The header may list several words, hence
// contains rather than an equality test.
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

} // namespace

void send(QHttpServerResponder &responder, const HttpReply &reply)
{
    // The socket may be null; close is then false, which also keeps the disconnection at the end
    // from using it.
    QTcpSocket *socket = responder.socket();
    const bool close = socket && socket->property(CloseProperty).toBool();
    responder.writeStatusLine(reply.status);
    responder.writeHeader("Content-Type", reply.contentType);
    responder.writeHeader("Content-Length", QByteArray::number(reply.body.size()));
    responder.writeHeader("Cache-Control", "no-store");
    if (reply.contentType == HtmlType) {
        responder.writeHeader("Content-Security-Policy", PagePolicy);
        responder.writeHeader("X-Content-Type-Options", "nosniff");
    }
    if (!reply.allow.isEmpty())
        responder.writeHeader("Allow", reply.allow);
    if (close)
        responder.writeHeader("Connection", "close");
    responder.writeBody(reply.body);
    // disconnectFromHost lets bytes still waiting be written first, so the body is not cut short.
    if (close)
        socket->disconnectFromHost();
}

std::optional<QByteArray> headerValue(const QHttpServerRequest &request, const QByteArray &name)
{
    for (const auto &[key, value] : request.headers()) {
        if (key.compare(name, Qt::CaseInsensitive) == 0)
            return value;
    }
    return std::nullopt;
}

PlatformHttpServer::PlatformHttpServer(Handler handler)
    : m_handler(std::move(handler))
{
}

bool PlatformHttpServer::handleRequest(const QHttpServerRequest &request, QTcpSocket *socket)
{
    // Must come before the handler, which may answer at once and would then find no wish noted.
    noteConnectionWish(request, socket);
    m_handler(request, makeResponder(request, socket));
    // True tells Qt the request is taken, so missingHandler is not called for it.
    return true;
}

void PlatformHttpServer::missingHandler(const QHttpServerRequest &request, QTcpSocket *socket)
{
    makeResponder(request, socket).write(QHttpServerResponder::StatusCode::NotFound);
}

// The QPointer turns null if the socket is destroyed. The destructor ends the connection, so a
// socket that lives on no longer calls back for a reply that has gone.
struct HeldReplies::Held
{
    std::unique_ptr<QHttpServerResponder> responder;
    QPointer<QTcpSocket> socket;
    QMetaObject::Connection disconnected;
    ~Held() { QObject::disconnect(disconnected); }
};

HeldReplies::HeldReplies() = default;

HeldReplies::~HeldReplies() = default;

// The timer and the socket's disconnected signal both refer to the reply by id. Whichever fires
// first removes the entry, and the other then finds nothing to do.
void HeldReplies::sendLater(QHttpServerResponder &&responder, const HttpReply &reply, std::chrono::milliseconds delay)
{
    const quint64 id = ++m_lastId;
    auto held = std::make_unique<Held>();
    // The socket has to be read before the responder is moved from on the next line.
    held->socket = responder.socket();
    held->responder = std::make_unique<QHttpServerResponder>(std::move(responder));
    if (held->socket) {
        held->disconnected
            = QObject::connect(held->socket, &QTcpSocket::disconnected, &m_context, [this, id] { m_held.erase(id); });
    }
    m_held.emplace(id, std::move(held));
    QTimer::singleShot(delay, &m_context, [this, id, reply] {
        const auto it = m_held.find(id);
        if (it == m_held.end())
            return;
        // Taken out of the map before sending: send may close the socket, and the disconnected
        // signal would otherwise erase the entry while its responder is in use.
        std::unique_ptr<Held> due = std::move(it->second);
        m_held.erase(it);
        if (due->socket && due->socket->state() == QAbstractSocket::ConnectedState)
            send(*due->responder, reply);
    });
}
