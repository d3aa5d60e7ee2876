// ConfigurateurZembrel: synchronous HTTP exchanges of the SOAP runtime over QNetworkAccessManager.
// SPDX-License-Identifier: MIT
#pragma once

#include <QByteArray>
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
 * Blocks the caller until the exchange ends. Meanwhile the thread's events are processed, except user
 * input. Raises HttpTransportError when no HTTP answer arrives.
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

private:
    HttpAnswer exchange(QNetworkReply *reply, const QUrl &url, std::chrono::milliseconds idleTimeout,
                        AnswerSink *sink);
    QNetworkRequest request(const QUrl &url, std::chrono::milliseconds idleTimeout) const;

    std::unique_ptr<QNetworkAccessManager> m_manager;
};
