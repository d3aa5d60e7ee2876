// ConfigurateurZembrel tests: an HTTP server on 127.0.0.1 that records what it receives and plays canned replies.
// SPDX-License-Identifier: MIT
#include "tests/support/CapturingServer.h"

#include <QPointer>
#include <QTcpSocket>
#include <QTimer>

// The reason phrase has two values: 200 gives "OK", and every other status gives "Internal Server
// Error", so xml(body, 404) sends "404 Internal Server Error".
CannedReply CannedReply::xml(const QByteArray &body, int status)
{
    CannedReply reply;
    reply.status = status;
    reply.reason = status == 200 ? QByteArray("OK") : QByteArray("Internal Server Error");
    reply.body = body;
    return reply;
}

// The bytes go out exactly as given: answer() adds no status line, headers or length to them.
CannedReply CannedReply::rawBytes(const QByteArray &bytes, bool thenClose)
{
    CannedReply reply;
    reply.raw = bytes;
    reply.closeAfterRaw = thenClose;
    return reply;
}

CapturingServer::CapturingServer()
{
    m_handler = [](const CapturedRequest &) { return CannedReply(); };
    connect(&m_server, &QTcpServer::newConnection, this, &CapturingServer::onNewConnection);
    // Without its port every later check would fail for a reason that names nothing.
    if (!m_server.listen(QHostAddress::LocalHost, 0))
        qFatal("CapturingServer: no port on 127.0.0.1: %s", qPrintable(m_server.errorString()));
}

CapturingServer::~CapturingServer() = default;

QUrl CapturingServer::url(const QString &path) const
{
    QUrl u;
    u.setScheme(QStringLiteral("http"));
    u.setHost(QStringLiteral("127.0.0.1"));
    u.setPort(m_server.serverPort());
    u.setPath(path);
    return u;
}

void CapturingServer::setReply(const CannedReply &reply)
{
    // The reply is captured by value, so the caller may change or drop its own object afterwards.
    m_handler = [reply](const CapturedRequest &) { return reply; };
}

void CapturingServer::setHandler(std::function<CannedReply(const CapturedRequest &)> handler)
{
    m_handler = std::move(handler);
}

void CapturingServer::closeConnectionsAfter(std::chrono::milliseconds deadline)
{
    // The sockets are looked up when the timer fires, so connections opened in the meantime are
    // aborted too. abort() drops whatever still waits to be written.
    QTimer::singleShot(deadline, this, [this] {
        for (QTcpSocket *socket : findChildren<QTcpSocket *>())
            socket->abort();
    });
}

void CapturingServer::answerAhead(const CannedReply &reply)
{
    for (QTcpSocket *socket : findChildren<QTcpSocket *>())
        if (socket->state() == QAbstractSocket::ConnectedState)
            sendAhead(socket, reply);
}

// Applies to connections accepted from now on; an empty optional turns it off again.
void CapturingServer::answerNewConnectionsAhead(const std::optional<CannedReply> &reply)
{
    m_aheadOnConnect = reply;
}

qint64 CapturingServer::bytesToWrite() const
{
    qint64 bytes = 0;
    for (const QTcpSocket *socket : findChildren<QTcpSocket *>())
        bytes += socket->bytesToWrite();
    return bytes;
}

void CapturingServer::sendAhead(QTcpSocket *socket, const CannedReply &reply)
{
    // Marked before answering, because closeAfterTheAnswer() reads this mark to put off the close
    // until the request has arrived.
    m_answeredAhead.insert(socket);
    answer(socket, reply);
    // Into the system at once, so that a test that waits until it is there need not wait for the next turn.
    socket->flush();
}

// An answer framed by the end of the connection: closed now, or once the request it answers ahead is in.
void CapturingServer::closeAfterTheAnswer(QTcpSocket *socket)
{
    if (m_answeredAhead.contains(socket))
        m_closeOnRequest.insert(socket);
    else
        socket->disconnectFromHost();
}

void CapturingServer::onNewConnection()
{
    while (QTcpSocket *socket = m_server.nextPendingConnection()) {
        ++m_connections;
        // The socket becomes a child of this object, where the findChildren() calls look for open
        // connections.
        socket->setParent(this);
        connect(socket, &QTcpSocket::readyRead, this, [this, socket] { onReadyRead(socket); });
        // The containers are keyed by the socket's address, so its entries go with it; a later
        // socket at the same address would otherwise inherit them. deleteLater() is needed because
        // the socket is still emitting this signal.
        connect(socket, &QTcpSocket::disconnected, this, [this, socket] {
            m_buffers.remove(socket);
            m_answeredAhead.remove(socket);
            m_closeOnRequest.remove(socket);
            socket->deleteLater();
        });
        if (m_aheadOnConnect)
            sendAhead(socket, *m_aheadOnConnect);
    }
}

// Bytes gather per socket until a whole request is there, since one readyRead may bring part of a
// request or several. The loop takes out each complete request and leaves the rest buffered for
// the next call.
void CapturingServer::onReadyRead(QTcpSocket *socket)
{
    QByteArray &buffer = m_buffers[socket];
    buffer += socket->readAll();
    for (;;) {
        const qsizetype headerEnd = buffer.indexOf("\r\n\r\n");
        if (headerEnd < 0)
            return;
        CapturedRequest request;
        const QList<QByteArray> lines = buffer.left(headerEnd).split('\n');
        // Splitting at '\n' leaves a '\r' on each line, which trimmed() removes. value() yields
        // empty bytes for a missing part, so a short request line leaves fields empty.
        const QList<QByteArray> start = lines.value(0).trimmed().split(' ');
        request.method = start.value(0);
        request.path = start.value(1);
        request.version = start.value(2);
        for (qsizetype i = 1; i < lines.size(); ++i) {
            const qsizetype colon = lines.at(i).indexOf(':');
            if (colon > 0)
                request.headers.insert(
                    lines.at(i).left(colon).trimmed().toLower(), lines.at(i).mid(colon + 1).trimmed());
        }
        // A value that does not parse as a number counts as 0, a request without a body. With the
        // header end at 40 and a length of 5, the request is complete at 40 + 4 + 5 = 49 bytes;
        // before that nothing is removed and the headers are parsed again next time.
        const qsizetype length = request.header("Content-Length").toLongLong();
        if (buffer.size() < headerEnd + 4 + length)
            return;
        request.body = buffer.mid(headerEnd + 4, length);
        buffer.remove(0, headerEnd + 4 + length);
        m_requests.append(request);
        Q_EMIT requestReceived();
        // An answer sent ahead stands for one request: removing the mark skips the handler this
        // time, and the next request on the connection is answered normally.
        if (m_answeredAhead.remove(socket)) {
            if (m_closeOnRequest.remove(socket))
                socket->disconnectFromHost();
            continue;
        }
        answer(socket, m_handler(request));
    }
}

void CapturingServer::answer(QTcpSocket *socket, const CannedReply &reply)
{
    if (reply.delivery == CannedReply::Delivery::Never)
        return;
    if (reply.delivery == CannedReply::Delivery::CloseAfterRequest) {
        socket->disconnectFromHost();
        return;
    }
    if (reply.raw) {
        socket->write(*reply.raw);
        if (reply.closeAfterRaw)
            closeAfterTheAnswer(socket);
        return;
    }
    QByteArray head = "HTTP/1.1 " + QByteArray::number(reply.status) + ' ' + reply.reason + "\r\n";
    for (const auto &[name, value] : reply.headers)
        head += name + ": " + value + "\r\n";
    if (reply.chunked)
        head += "Transfer-Encoding: chunked\r\n\r\n";
    else if (reply.streamed && !reply.streamed->announceLength)
        head += "Connection: close\r\n\r\n";
    else
        head += "Content-Length: " + QByteArray::number(reply.streamed ? reply.streamed->size() : reply.body.size())
            + "\r\n\r\n";
    if (reply.streamed) {
        socket->write(head);
        stream(socket, *reply.streamed);
        return;
    }

    switch (reply.delivery) {
    case CannedReply::Delivery::Whole:
        socket->write(head + reply.body);
        break;
    case CannedReply::Delivery::CloseMidway:
        socket->write(head + reply.body.left(reply.body.size() / 2));
        socket->flush();
        socket->disconnectFromHost();
        break;
    case CannedReply::Delivery::ByteByByte: {
        auto bytes = std::make_shared<QByteArray>(head + reply.body);
        auto position = std::make_shared<qsizetype>(0);
        auto *timer = new QTimer(socket);
        QPointer<QTcpSocket> guarded(socket);
        const qsizetype step = std::max<qsizetype>(1, reply.bytesPerWrite);
        connect(timer, &QTimer::timeout, socket, [guarded, bytes, position, timer, step] {
            if (!guarded || *position >= bytes->size()) {
                timer->stop();
                return;
            }
            guarded->write(bytes->mid(*position, step));
            *position += step;
            guarded->flush();
        });
        timer->start(reply.byteInterval);
        break;
    }
    case CannedReply::Delivery::Never:
    case CannedReply::Delivery::CloseAfterRequest:
        break;
    }
}

void CapturingServer::stream(QTcpSocket *socket, const CannedReply::Streamed &body)
{
    // Refilled from bytesWritten while less than this waits in the socket: the server's memory stays at a few
    // chunks whatever the body's size.
    constexpr qint64 Queued = 1024 * 1024;
    constexpr qint64 Chunk = 256 * 1024;
    auto filled = std::make_shared<qint64>(0);
    auto state = std::make_shared<int>(0); // 0 prefix, 1 filler, 2 suffix, 3 done
    QByteArray chunk;
    // Whole repeats only, so consecutive chunks continue the pattern without a break: a filler of
    // 100,000 bytes is repeated three times. An empty filler leaves the chunk empty, and the pump
    // goes straight on to the suffix.
    for (qint64 size = 0; !body.filler.isEmpty() && size < Chunk; size += body.filler.size())
        chunk += body.filler;
    // write() returns -1 on failure, which counts as nothing sent.
    auto sent = [this](qint64 written) { m_streamedBytes += std::max<qint64>(written, 0); };
    auto pump = [this, sent, socket, body, chunk, filled, state] {
        while (*state < 3 && socket->state() == QAbstractSocket::ConnectedState && socket->bytesToWrite() < Queued) {
            if (*state == 0) {
                sent(socket->write(body.prefix));
                *state = 1;
            } else if (*state == 1) {
                // The last chunk is cut to fit: 600,000 filler bytes with a chunk of 262,144 go
                // out as 262,144, 262,144 and 75,712.
                const qint64 size = std::min<qint64>(chunk.size(), body.fillerBytes - *filled);
                if (size > 0) {
                    sent(socket->write(chunk.constData(), size));
                    *filled += size;
                }
                if (size <= 0 || *filled >= body.fillerBytes)
                    *state = 2;
            } else {
                sent(socket->write(body.suffix));
                *state = 3;
                // Without an announced length, only the end of the connection tells the client
                // that the body is complete.
                if (!body.announceLength)
                    closeAfterTheAnswer(socket);
            }
        }
    };
    // The socket is the context: a peer that goes away ends the pumping with it.
    connect(socket, &QTcpSocket::bytesWritten, socket, pump);
    // Fills the queue at once; later calls come from bytesWritten and do nothing once the state is
    // 3.
    pump();
}
