// ConfigurateurZembrel local platform: the HTTP side of every answer: headers, connections, answers held back.
// SPDX-License-Identifier: MIT
#pragma once

#include <QtCore/QByteArray>
#include <QtCore/QObject>
#include <QtHttpServer/QAbstractHttpServer>
#include <QtHttpServer/QHttpServerResponder>

#include <chrono>
#include <functional>
#include <map>
#include <memory>
#include <optional>

class QHttpServerRequest;
class QTcpSocket;

inline constexpr char XmlType[] = "text/xml; charset=utf-8";
inline constexpr char HtmlType[] = "text/html; charset=utf-8";
inline constexpr char TextType[] = "text/plain; charset=utf-8";

// One answer as the platform means it; send() adds what every answer carries.
struct HttpReply
{
    using StatusCode = QHttpServerResponder::StatusCode;

    QByteArray body;
    QByteArray contentType;
    StatusCode status = StatusCode::Ok;
    QByteArray allow; // the Allow header of a 405
};

// Writes the reply with its length and no caching; an HTML page also gets the policy that lets it load nothing but
// this server's own style sheet and script. A client that asked for "Connection: close" is disconnected after it.
void send(QHttpServerResponder &responder, const HttpReply &reply);

// The header's value, the name compared without letter case; nothing when the request has none.
std::optional<QByteArray> headerValue(const QHttpServerRequest &request, const QByteArray &name);

// QAbstractHttpServer rather than QHttpServer's router: one entry point sees every request, so the endpoint can
// answer a SOAP fault, not a bare 404, whatever arrives.
class PlatformHttpServer : public QAbstractHttpServer
{
public:
    using Handler = std::function<void(const QHttpServerRequest &, QHttpServerResponder &&)>;
    explicit PlatformHttpServer(Handler handler);

protected:
    bool handleRequest(const QHttpServerRequest &request, QTcpSocket *socket) override;
    void missingHandler(const QHttpServerRequest &request, QTcpSocket *socket) override;

private:
    Handler m_handler;
};

// Replies sent after a delay. A client that gives up meanwhile takes its held reply with it, so nothing is ever
// written to a socket that is gone. The replies still held when this object goes are dropped with it: it must go
// before the server, while every socket they point at still exists.
class HeldReplies
{
public:
    HeldReplies();
    ~HeldReplies();

    void sendLater(QHttpServerResponder &&responder, const HttpReply &reply, std::chrono::milliseconds delay);

private:
    struct Held;
    QObject m_context; // the timers and the connections to the sockets end with it, after the held replies
    std::map<quint64, std::unique_ptr<Held>> m_held;
    quint64 m_lastId = 0;
};
