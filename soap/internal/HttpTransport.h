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

    /**
     * Unless set, an exchange may last 10 minutes: a service that sends a byte now and then never trips the idle
     * limit, and this one ends it all the same.
     */
    static constexpr std::chrono::milliseconds DefaultTotalTimeout = std::chrono::minutes(10);
    /**
     * Unless set, an exchange after 2 seconds without one starts on a new connection. That is below the keep-alive
     * time of common servers (5 s and more): a connection idle for longer may be closing as the next request goes
     * out, and that request could not be sent again. The session start's calls follow each other closely and share
     * one connection; the retrieval, minutes later in the browser, starts on a new one.
     */
    static constexpr std::chrono::milliseconds DefaultFreshConnectionAfter = std::chrono::seconds(2);

    /** An exchange that runs longer than this fails, even while bytes keep coming. */
    void setTotalTimeout(std::chrono::milliseconds timeout) { m_totalTimeout = timeout; }
    std::chrono::milliseconds totalTimeout() const { return m_totalTimeout; }
    /** After this long without an exchange, the next one starts on a new connection. */
    void setFreshConnectionAfter(std::chrono::milliseconds idle) { m_freshConnectionAfter = idle; }
    std::chrono::milliseconds freshConnectionAfter() const { return m_freshConnectionAfter; }

private:
    HttpAnswer exchange(QNetworkReply *reply, const QUrl &url, std::chrono::milliseconds idleTimeout, AnswerSink *sink);
    QNetworkRequest request(const QUrl &url, std::chrono::milliseconds idleTimeout) const;

    void dropIdleConnections();

    std::unique_ptr<QNetworkAccessManager> m_manager;
    std::chrono::milliseconds m_totalTimeout;
    std::chrono::milliseconds m_freshConnectionAfter;
    QElapsedTimer m_sinceLastExchange;
};
