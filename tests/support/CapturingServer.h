// ConfigurateurZembrel tests: an HTTP server on 127.0.0.1 that records what it receives and plays canned replies.
// SPDX-License-Identifier: MIT
#pragma once

#include <QByteArray>
#include <QHash>
#include <QList>
#include <QObject>
#include <QTcpServer>
#include <QUrl>

#include <functional>

class QTcpSocket;

struct CapturedRequest
{
    QByteArray method;
    QByteArray path;
    QByteArray version;
    QHash<QByteArray, QByteArray> headers; // names in lower case
    QByteArray body;

    QByteArray header(const QByteArray &name) const { return headers.value(name.toLower()); }
};

struct CannedReply
{
    int status = 200;
    QByteArray reason = "OK";
    QList<std::pair<QByteArray, QByteArray>> headers = {{"Content-Type", "text/xml; charset=utf-8"}};
    QByteArray body;

    enum class Delivery {
        Whole,
        ByteByByte, // one byte per event-loop turn
        CloseMidway, // half the body, then the connection is closed
        Never, // the request is read and no answer comes
    };
    Delivery delivery = Delivery::Whole;

    static CannedReply xml(const QByteArray &body, int status = 200);
};

/**
 * Listens on 127.0.0.1 on a free port. Each request is recorded, then answered by the handler
 * (by default: the reply set with setReply).
 */
class CapturingServer : public QObject
{
    Q_OBJECT
public:
    CapturingServer();
    ~CapturingServer() override;

    QUrl url(const QString &path = QStringLiteral("/")) const;
    quint16 port() const { return m_server.serverPort(); }

    void setReply(const CannedReply &reply);
    void setHandler(std::function<CannedReply(const CapturedRequest &)> handler);

    const QList<CapturedRequest> &requests() const { return m_requests; }
    int connectionCount() const { return m_connections; }

Q_SIGNALS:
    void requestReceived();

private:
    void onNewConnection();
    void onReadyRead(QTcpSocket *socket);
    void answer(QTcpSocket *socket, const CannedReply &reply);

    QTcpServer m_server;
    QHash<QTcpSocket *, QByteArray> m_buffers;
    QList<CapturedRequest> m_requests;
    std::function<CannedReply(const CapturedRequest &)> m_handler;
    int m_connections = 0;
};
