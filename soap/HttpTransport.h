// ConfigurateurZembrel: synchronous HTTP exchanges of the SOAP runtime over QNetworkAccessManager.
// SPDX-License-Identifier: MIT
#pragma once

#include <QByteArray>
#include <QElapsedTimer>
#include <QString>
#include <QUrl>

#include <chrono>
#include <memory>

class AnswerSink;
class QNetworkAccessManager;
class QNetworkReply;
class QNetworkRequest;

/** An HTTP answer, whatever its status. */
struct HttpAnswer
{
    QUrl url;
    int status = 0;
    QString reason;
    QByteArray contentType;
    QByteArray body; // empty when the body went to an AnswerSink
};

/**
 * Blocks the caller until the exchange ends. Meanwhile the thread's events are processed; what user input may
 * do then is the business of the blocking wait installed (Platform::setBlockingWait: the busy form's), and when
 * the user leaves, the exchange is abandoned with EAbort. Raises HttpTransportError when no HTTP answer arrives. A
 * request is sent once: never again by the HTTP layer after a connection broke.
 */
class HttpTransport
{
public:
    HttpTransport();
    ~HttpTransport();

    /** The answer's body goes to `sink` as it arrives; none of it is kept here. */
    HttpAnswer post(const QUrl &url, const QString &soapAction, const QByteArray &body,
        std::chrono::milliseconds idleTimeout, AnswerSink &sink);
    /** A GET whose answer must have status 200. */
    QByteArray get(const QUrl &url, std::chrono::milliseconds idleTimeout);

    /** An exchange that runs longer than this fails, even while bytes keep coming. */
    void setTotalTimeout(std::chrono::milliseconds timeout) { m_totalTimeout = timeout; }
    /** After this long without an exchange, the next one starts on a new connection. */
    void setFreshConnectionAfter(std::chrono::milliseconds idle) { m_freshConnectionAfter = idle; }

private:
    HttpAnswer exchange(QNetworkReply *reply, const QUrl &url, std::chrono::milliseconds idleTimeout, AnswerSink *sink);
    QNetworkRequest request(const QUrl &url, std::chrono::milliseconds idleTimeout) const;

    void dropIdleConnections();

    std::unique_ptr<QNetworkAccessManager> m_manager;
    std::chrono::milliseconds m_totalTimeout;
    std::chrono::milliseconds m_freshConnectionAfter;
    QElapsedTimer m_sinceLastExchange;
};
