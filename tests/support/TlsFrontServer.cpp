// ConfigurateurZembrel tests: TLS on 127.0.0.1 in front of a recording HTTP server.
// SPDX-License-Identifier: MIT
#include "tests/support/TlsFrontServer.h"

#include "tests/support/CapturingServer.h"

#include <QPointer>
#include <QSslSocket>
#include <QTcpSocket>

// Ends TLS on a local port and relays the plain bytes to the server behind, one plain connection
// for each TLS connection. The certificate and key are set before listening; from then on
// onConnection pairs each accepted socket with a new one and joins them by signals, so the event
// loop must run for anything to pass. The server behind is held by reference and must outlive this
// one.
TlsFrontServer::TlsFrontServer(CapturingServer &behind, const QSslCertificate &certificate, const QSslKey &key)
    : m_behind(behind)
{
    QSslConfiguration configuration = QSslConfiguration::defaultConfiguration();
    configuration.setLocalCertificate(certificate);
    configuration.setPrivateKey(key);
    configuration.setPeerVerifyMode(QSslSocket::VerifyNone);
    m_server.setSslConfiguration(configuration);
    connect(&m_server, &QSslServer::pendingConnectionAvailable, this, &TlsFrontServer::onConnection);
    m_server.listen(QHostAddress::LocalHost, 0);
}

TlsFrontServer::~TlsFrontServer() = default;

QUrl TlsFrontServer::url(const QString &host, const QString &path) const
{
    QUrl url;
    url.setScheme(QStringLiteral("https"));
    url.setHost(host);
    // The server listens on port 0, for which the system picks a free one, so the real port is
    // asked for here.
    url.setPort(m_server.serverPort());
    url.setPath(path);
    return url;
}

void TlsFrontServer::onConnection()
{
    // One signal may stand for several waiting connections, so the queue is emptied.
    while (QTcpSocket *next = m_server.nextPendingConnection()) {
        ++m_handshakes;
        ++m_open;
        QPointer<QTcpSocket> front(next);
        // The plain socket is a child of the TLS one and is deleted with it; the handlers hold
        // QPointers, which turn null then.
        QPointer<QTcpSocket> back(new QTcpSocket(front));
        // What the client sends before the plain connection is up waits in the front socket.
        auto forward = [this, front, back] {
            if (!front || !back || back->state() != QAbstractSocket::ConnectedState)
                return;
            const QByteArray bytes = front->readAll();
            m_bytesReceived += bytes.size();
            back->write(bytes);
        };
        connect(front, &QTcpSocket::readyRead, this, forward);
        // Bytes that came too early gave their readyRead already, so connecting has to trigger a
        // forward of its own.
        connect(back, &QTcpSocket::connected, this, forward);
        connect(back, &QTcpSocket::readyRead, this, [front, back] {
            if (front && back)
                front->write(back->readAll());
        });
        // Either side that closes closes the other, once what it sent has gone on.
        connect(back, &QTcpSocket::disconnected, this, [front] {
            if (front)
                front->disconnectFromHost();
        });
        connect(front, &QTcpSocket::disconnected, this, [this, front, back] {
            // Counted down on the TLS side alone, so a connection is counted once whichever side
            // closes first. The socket is deleted later because this runs inside its own signal.
            --m_open;
            if (back)
                back->disconnectFromHost();
            if (front)
                front->deleteLater();
        });
        back->connectToHost(QHostAddress::LocalHost, m_behind.port());
        forward();
    }
}
