// ConfigurateurZembrel: synchronous HTTP exchanges of the SOAP runtime over QNetworkAccessManager.
// SPDX-License-Identifier: MIT
#include "HttpTransport.h"

#include "AnswerSink.h"
#include "SoapErrors.h"

#include <QEventLoop>
#include <QNetworkAccessManager>
#include <QNetworkProxyFactory>
#include <QNetworkReply>
#include <QNetworkRequest>

using namespace Qt::Literals::StringLiterals;

namespace {
// What Qt may hold of a body that goes to a sink before this layer has taken it. Without a bound its HTTP thread,
// faster than any reader, piles up tens of megabytes of a large quote, and they are handed over in one piece.
constexpr qint64 ReadAheadBytes = 1024 * 1024;
// Far above a real quote, and a bound on what one answer may cost: without it a service that sends without end
// would keep the reader busy while the idle limit never ends it.
constexpr qint64 MaxAnswerBytes = 100LL * 1024 * 1024;
} // namespace

HttpTransport::HttpTransport()
    : m_manager(std::make_unique<QNetworkAccessManager>())
{
    // The system's proxy settings apply, as the platform's own HTTP stack honours them.
    QNetworkProxyFactory::setUseSystemConfiguration(true);
}

HttpTransport::~HttpTransport() = default;

QNetworkRequest HttpTransport::request(const QUrl &url, std::chrono::milliseconds idleTimeout) const
{
    QNetworkRequest request(url);
    // PHP servers refuse the HTTP/2 cleartext upgrade; HTTP/1.1 alone, in both schemes.
    request.setAttribute(QNetworkRequest::Http2AllowedAttribute, false);
    request.setAttribute(QNetworkRequest::Http2CleartextAllowedAttribute, false);
    // A redirect is an answer like any other, never followed: a POST must not wander to another host.
    request.setAttribute(QNetworkRequest::RedirectPolicyAttribute, QNetworkRequest::ManualRedirectPolicy);
    request.setTransferTimeout(static_cast<int>(idleTimeout.count()));
    return request;
}

HttpAnswer HttpTransport::post(const QUrl &url, const QString &soapAction, const QByteArray &body,
                               std::chrono::milliseconds idleTimeout, AnswerSink &sink)
{
    QNetworkRequest req = request(url, idleTimeout);
    req.setHeader(QNetworkRequest::ContentTypeHeader, QByteArrayLiteral("text/xml; charset=utf-8"));
    req.setRawHeader(QByteArrayLiteral("SOAPAction"), soapAction.toUtf8());
    return exchange(m_manager->post(req, body), url, idleTimeout, &sink);
}

QByteArray HttpTransport::get(const QUrl &url, std::chrono::milliseconds idleTimeout)
{
    HttpAnswer answer = exchange(m_manager->get(request(url, idleTimeout)), url, idleTimeout, nullptr);
    if (answer.status != 200)
        throw HttpTransportError(SoapErrors::httpStatus(url.toString(), answer.status, answer.reason));
    return answer.body;
}

HttpAnswer HttpTransport::exchange(QNetworkReply *reply, const QUrl &url, std::chrono::milliseconds idleTimeout,
                                   AnswerSink *sink)
{
    std::unique_ptr<QNetworkReply> owner(reply);
    bool tooLarge = false;
    bool refused = false;
    qint64 passedOn = 0;
    // The body goes on as it arrives, so that neither Qt nor this layer holds it whole.
    auto passOn = [&] {
        if (!sink || refused || tooLarge)
            return;
        const QByteArray bytes = reply->readAll();
        if (passedOn == 0 && !bytes.isEmpty()) {
            const QVariant length = reply->header(QNetworkRequest::ContentLengthHeader);
            if (length.isValid())
                sink->expectSize(length.toLongLong());
        }
        passedOn += bytes.size();
        if (passedOn > MaxAnswerBytes) {
            tooLarge = true;
            reply->abort();
        } else if (!bytes.isEmpty() && !sink->write(bytes)) {
            refused = true;
            reply->abort();
        }
    };
    if (!reply->isFinished()) {
        QEventLoop loop;
        QObject::connect(reply, &QNetworkReply::finished, &loop, &QEventLoop::quit);
        QObject::connect(reply, &QNetworkReply::readyRead, &loop, passOn);
        // Qt's HTTP thread takes the bound only once the request is under way, hence with the answer's headers.
        if (sink)
            QObject::connect(reply, &QNetworkReply::metaDataChanged, &loop,
                             [reply] { reply->setReadBufferSize(ReadAheadBytes); });
        // The announced length tells at once; without one the bytes received do.
        QObject::connect(reply, &QNetworkReply::downloadProgress, &loop, [&](qint64 received, qint64 total) {
            if (!tooLarge && (received > MaxAnswerBytes || total > MaxAnswerBytes)) {
                tooLarge = true;
                reply->abort();
            }
        });
        loop.exec(QEventLoop::ExcludeUserInputEvents);
    }
    passOn();

    const QString where = url.toString();
    if (tooLarge)
        throw HttpTransportError(SoapErrors::answerTooLarge(where, MaxAnswerBytes / (1024 * 1024)));
    const QVariant status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute);
    const QNetworkReply::NetworkError error = reply->error();
    // Any HTTP status is an answer for the SOAP layer to judge (a fault comes with 500), unless the
    // exchange broke off before the whole answer was in.
    const bool brokenOff = error == QNetworkReply::RemoteHostClosedError
        || error == QNetworkReply::OperationCanceledError || error == QNetworkReply::TimeoutError;
    if (status.isValid() && (refused || !brokenOff)) {
        HttpAnswer answer;
        answer.url = url;
        answer.status = status.toInt();
        answer.reason = reply->attribute(QNetworkRequest::HttpReasonPhraseAttribute).toString();
        answer.contentType = reply->header(QNetworkRequest::ContentTypeHeader).toByteArray();
        if (!sink)
            answer.body = reply->readAll();
        return answer;
    }

    switch (error) {
    case QNetworkReply::ConnectionRefusedError:
        throw HttpTransportError(SoapErrors::connectionRefused(where));
    case QNetworkReply::HostNotFoundError:
        throw HttpTransportError(SoapErrors::hostNotFound(where, url.host()));
    case QNetworkReply::SslHandshakeFailedError:
        throw HttpTransportError(SoapErrors::tlsFailed(where, reply->errorString()));
    case QNetworkReply::OperationCanceledError:
    case QNetworkReply::TimeoutError:
        throw HttpTransportError(
            SoapErrors::stalled(where, static_cast<int>(std::chrono::ceil<std::chrono::seconds>(idleTimeout).count())));
    default:
        throw HttpTransportError(SoapErrors::exchangeFailed(where, reply->errorString()));
    }
}
