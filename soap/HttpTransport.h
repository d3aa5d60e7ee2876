// ConfigurateurZembrel: synchronous HTTP exchanges of the SOAP runtime over QNetworkAccessManager.
// SPDX-License-Identifier: MIT
#pragma once

#include <QByteArray>
#include <QString>
#include <QUrl>

#include <chrono>
#include <memory>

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
    QByteArray body;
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

    HttpAnswer post(const QUrl &url, const QString &soapAction, const QByteArray &body,
                    std::chrono::milliseconds idleTimeout);
    /** A GET whose answer must have status 200. */
    QByteArray get(const QUrl &url, std::chrono::milliseconds idleTimeout);

private:
    HttpAnswer exchange(QNetworkReply *reply, const QUrl &url, std::chrono::milliseconds idleTimeout);
    QNetworkRequest request(const QUrl &url, std::chrono::milliseconds idleTimeout) const;

    std::unique_ptr<QNetworkAccessManager> m_manager;
};
