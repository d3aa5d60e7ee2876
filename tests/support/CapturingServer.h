// ConfigurateurZembrel tests: an HTTP server on 127.0.0.1 that records what it receives and plays canned replies.
// SPDX-License-Identifier: MIT
#pragma once

#include <QByteArray>
#include <QHash>
#include <QList>
#include <QObject>
#include <QSet>
#include <QTcpServer>
#include <QUrl>

#include <chrono>
#include <functional>
#include <optional>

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
        ByteByByte, // one byte (or bytesPerWrite) per event-loop turn, or per byteInterval
        CloseMidway, // half the body, then the connection is closed
        Never, // the request is read and no answer comes
        CloseAfterRequest, // the request is read whole, then the connection is closed without a byte of answer
    };
    Delivery delivery = Delivery::Whole;
    std::chrono::milliseconds byteInterval {0}; // ByteByByte: the pause between two writes
    qsizetype bytesPerWrite = 1; // ByteByByte: the bytes of each write
    // The body goes as it stands after "Transfer-Encoding: chunked" instead of a Content-Length: the test writes
    // its chunks, broken ones included.
    bool chunked = false;

    // A large body made while the peer reads it, so that the server never holds it whole: the prefix, the
    // filler repeated up to fillerBytes (the last repetition cut), then the suffix. When set it replaces
    // `body`; it is always sent as a whole answer, with its Content-Length unless told otherwise.
    struct Streamed
    {
        QByteArray prefix;
        QByteArray filler;
        qint64 fillerBytes = 0;
        QByteArray suffix;
        // Without a Content-Length the body ends where the server closes the connection.
        bool announceLength = true;

        qint64 size() const { return prefix.size() + fillerBytes + suffix.size(); }
    };
    std::optional<Streamed> streamed;

    // The answer's bytes exactly as they go on the wire, status line and headers included, for the shapes that the
    // fields above cannot write (interim answers, odd or broken headers, encoded bodies). When set it replaces all
    // the rest; the connection stays open after it unless closeAfterRaw.
    std::optional<QByteArray> raw;
    bool closeAfterRaw = false;

    static CannedReply rawBytes(const QByteArray &bytes, bool thenClose = false);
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

    // A deadline for a test that waits on one of the client's own limits: past it every connection is closed, so
    // that a limit that fails to end the call fails the test by its own deadline rather than by a hang.
    void closeConnectionsAfter(std::chrono::milliseconds deadline);

    // Answers before the request: `reply` goes at once into every open connection (answerAhead) or into each new one
    // as it opens (answerNewConnectionsAhead; an empty optional stops it), and the next request on that connection is
    // recorded and gets no other answer. The client then finds its whole answer waiting the moment it has sent its
    // request, as it now and then does on a loaded machine where its network thread runs late. A reply that ends by
    // closing closes only once that request is in, so that the request never meets a closed socket.
    void answerAhead(const CannedReply &reply);
    void answerNewConnectionsAhead(const std::optional<CannedReply> &reply);
    // Bytes written into the server's sockets and not yet taken by the system.
    qint64 bytesToWrite() const;

    const QList<CapturedRequest> &requests() const { return m_requests; }
    int connectionCount() const { return m_connections; }
    // Body bytes of streamed answers that went into sockets, over the server's life.
    qint64 streamedBytesSent() const { return m_streamedBytes; }
    // Whether that count follows what the peer has read. Wine's sockets take every write at once, however little
    // the peer reads, so there the count says nothing about where a download stopped.
    static constexpr bool sentBytesFollowThePeer()
    {
#ifdef Q_OS_WIN
        return false;
#else
        return true;
#endif
    }

Q_SIGNALS:
    void requestReceived();

private:
    void onNewConnection();
    void onReadyRead(QTcpSocket *socket);
    void answer(QTcpSocket *socket, const CannedReply &reply);
    void stream(QTcpSocket *socket, const CannedReply::Streamed &body);
    void sendAhead(QTcpSocket *socket, const CannedReply &reply);
    void closeAfterTheAnswer(QTcpSocket *socket);

    QTcpServer m_server;
    QHash<QTcpSocket *, QByteArray> m_buffers;
    QList<CapturedRequest> m_requests;
    std::function<CannedReply(const CapturedRequest &)> m_handler;
    std::optional<CannedReply> m_aheadOnConnect;
    QSet<QTcpSocket *> m_answeredAhead; // the next request there has had its answer
    QSet<QTcpSocket *> m_closeOnRequest; // an answer ahead that ends by closing, sent whole
    int m_connections = 0;
    qint64 m_streamedBytes = 0;
};
