// ConfigurateurZembrel tests: TLS on 127.0.0.1 in front of a recording HTTP server.
// SPDX-License-Identifier: MIT
#pragma once

#include <QObject>
#include <QSslCertificate>
#include <QSslKey>
#include <QSslServer>
#include <QUrl>

class CapturingServer;

/**
 * Takes TLS connections with the certificate it is given and passes the bytes of each, both ways, to the
 * CapturingServer behind it on a plain connection: every canned reply and recorded request of that server works
 * over TLS too.
 */
class TlsFrontServer : public QObject
{
    Q_OBJECT
public:
    TlsFrontServer(CapturingServer &behind, const QSslCertificate &certificate, const QSslKey &key);
    ~TlsFrontServer() override;

    bool isListening() const { return m_server.isListening(); }
    /** An https address on this server's port, under the host name given (localhost or 127.0.0.1). */
    QUrl url(const QString &host, const QString &path) const;

    /** TLS handshakes completed, and bytes received after them, over the server's life. */
    int handshakes() const { return m_handshakes; }
    qint64 bytesReceived() const { return m_bytesReceived; }
    /** Connections whose handshake completed and that neither side has closed yet. */
    int openConnections() const { return m_open; }

private:
    void onConnection();

    QSslServer m_server;
    CapturingServer &m_behind;
    int m_handshakes = 0;
    qint64 m_bytesReceived = 0;
    int m_open = 0;
};
