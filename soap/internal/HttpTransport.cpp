// ConfigurateurZembrel: synchronous HTTP exchanges of the SOAP runtime over QNetworkAccessManager.
// SPDX-License-Identifier: MIT
#include "soap/internal/HttpTransport.h"

#include "platform/core/BlockingWait.h"
#include "soap/SoapErrors.h"
#include "soap/internal/AnswerSink.h"
#include "soap/internal/OneShotUpload.h"
#include "soap/internal/PeerNameCheck.h"

#include <QEventLoop>
#include <QNetworkAccessManager>
#include <QNetworkProxy>
#include <QNetworkProxyFactory>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QStringDecoder>
#include <QTimer>

#include <algorithm>
#include <functional>
#include <optional>

using namespace Qt::Literals::StringLiterals;

namespace {
// What Qt may hold of a body that goes to a sink before this layer has taken it. Without a bound its HTTP thread,
// faster than any reader, piles up tens of megabytes of a large quote, and they are handed over in one piece.
constexpr qint64 ReadAheadBytes = 1024 * 1024;
// Qt decompresses all it holds of a compressed body at once, and gzip expands up to about a thousand times: 1 KiB
// held is then about the 1 MiB of a plain body (64 KiB of a repetitive quote came as 22 MB of text in one piece).
constexpr qint64 CompressedReadAheadBytes = 1024;
// What the reader is handed at a time: with pieces of 1 MiB, freed and made again, the C library kept a few MiB
// more of its heap at the peak of a large quote in some runs.
constexpr qint64 ReadSliceBytes = 256 * 1024;
// Far above a real quote, and a bound on what one answer may cost: without it a service that sends without end
// would keep the reader busy while the idle limit never ends it.
constexpr qint64 MaxAnswerBytes = 100LL * 1024 * 1024;

// The errors that Qt derives from a complete HTTP answer's status: that answer is for the SOAP layer to judge.
bool isStatusError(QNetworkReply::NetworkError error)
{
    if (error == QNetworkReply::ContentReSendError)
        return false;
    return (error >= QNetworkReply::ContentAccessDenied && error <= QNetworkReply::UnknownContentError)
        || error == QNetworkReply::ProtocolInvalidOperationError
        || (error >= QNetworkReply::InternalServerError && error <= QNetworkReply::UnknownServerError);
}

// A text of the status line or a header as the server meant it: UTF-8 when its bytes are valid UTF-8, which many
// servers write there, else Latin-1, as HTTP defines it.
QString headerText(const QByteArray &bytes)
{
    QStringDecoder utf8(QStringConverter::Utf8, QStringConverter::Flag::Stateless);
    const QString text = utf8(bytes);
    return utf8.hasError() ? QString::fromLatin1(bytes) : text;
}

int wholeSeconds(std::chrono::milliseconds duration)
{
    return static_cast<int>(std::chrono::ceil<std::chrono::seconds>(duration).count());
}

} // namespace

HttpTransport::HttpTransport()
    : m_manager(std::make_unique<QNetworkAccessManager>())
    , m_totalTimeout(DefaultTotalTimeout)
    , m_freshConnectionAfter(DefaultFreshConnectionAfter)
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
    // Qt refuses a compressed body past 10 MiB that expands more than 40 times, which a large repetitive quote
    // does; the connector's own limit on the decompressed bytes (MaxAnswerBytes) decides instead.
    request.setDecompressedSafetyCheckThreshold(-1);
    // The connector answers no authentication challenge, neither with the credentials of an address (user:pass@) nor
    // with the user's logon: Qt would send the request again to answer it, which a one-shot body refuses, and the
    // challenge would be lost behind « closed without an answer ». Qt hands the challenge over at once instead.
    request.setAttribute(QNetworkRequest::AuthenticationReuseAttribute, QNetworkRequest::Manual);
    return request;
}

void HttpTransport::dropIdleConnections()
{
    if (m_sinceLastExchange.isValid()
        && std::chrono::milliseconds(m_sinceLastExchange.elapsed()) > m_freshConnectionAfter)
        m_manager->clearConnectionCache();
}

HttpAnswer HttpTransport::post(const QUrl &url, const QString &soapAction, const QByteArray &body,
    std::chrono::milliseconds idleTimeout, AnswerSink &sink)
{
    QNetworkRequest req = request(url, idleTimeout);
    req.setHeader(QNetworkRequest::ContentTypeHeader, QByteArrayLiteral("text/xml; charset=utf-8"));
    req.setHeader(QNetworkRequest::ContentLengthHeader, body.size());
    req.setRawHeader(QByteArrayLiteral("SOAPAction"), soapAction.toUtf8());
    req.setAttribute(QNetworkRequest::DoNotBufferUploadDataAttribute, true);
    dropIdleConnections();
    auto *upload = new OneShotUpload(body);
    QNetworkReply *reply = m_manager->post(req, upload);
    upload->setParent(reply);
    return exchange(reply, url, idleTimeout, &sink);
}

QByteArray HttpTransport::get(const QUrl &url, std::chrono::milliseconds idleTimeout)
{
    dropIdleConnections();
    HttpAnswer answer = exchange(m_manager->get(request(url, idleTimeout)), url, idleTimeout, nullptr);
    if (answer.status != 200)
        throw HttpTransportError(
            SoapErrors::httpStatus(url.toString(QUrl::RemovePassword), answer.status, answer.reason));
    return answer.body;
}

namespace {

// What the answer's head says of its length, once Qt has read it.
struct HeadCheck
{
    QString refusal; // empty when the head can be read
    std::optional<qint64> ownLength; // a length that Qt does not apply, so the body is ended here
};

bool allDigits(QByteArrayView text)
{
    return !text.isEmpty() && std::all_of(text.begin(), text.end(), [](char c) { return c >= '0' && c <= '9'; });
}

// The proxy that carries the exchange with `url`, as "host:port", or nothing when it goes straight to the server.
QString proxyOf(const QUrl &url)
{
    const QList<QNetworkProxy> proxies = QNetworkProxyFactory::proxyForQuery(QNetworkProxyQuery(url));
    if (proxies.isEmpty())
        return {};
    const QNetworkProxy &proxy = proxies.constFirst();
    if (proxy.type() != QNetworkProxy::HttpProxy && proxy.type() != QNetworkProxy::Socks5Proxy)
        return {};
    return u"%1:%2"_s.arg(proxy.hostName()).arg(proxy.port());
}

// The scheme of the first challenge, as the peer names it ("Basic", "NTLM"...).
QString schemeOf(const QByteArray &challenge)
{
    const QByteArray trimmed = challenge.trimmed();
    qsizetype end = 0;
    while (end < trimmed.size() && trimmed.at(end) != ' ' && trimmed.at(end) != ',')
        ++end;
    return QString::fromLatin1(trimmed.first(end));
}

// The encodings that Qt asks for and decodes: gzip and deflate always, brotli and zstd where Qt was built with them
// (Debian's Qt has both; the Windows build's Qt has neither).
bool decodedByQt(const QByteArray &encoding)
{
    if (encoding == "gzip" || encoding == "deflate")
        return true;
#if QT_CONFIG(brotli)
    if (encoding == "br")
        return true;
#endif
#ifdef ZEMBREL_QT_DECODES_ZSTD
    if (encoding == "zstd")
        return true;
#endif
    return false;
}

HeadCheck checkHead(QNetworkReply *reply, const QString &where, const std::function<QString()> &proxy)
{
    HeadCheck check;
    const QVariant status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute);
    if (!status.isValid())
        return check;
    const int code = status.toInt();
    // Qt 6.4 skips 100 alone: any other interim status ends the exchange as if it were the answer, and the real
    // answer that follows on the connection is lost to this layer.
    if (code >= 100 && code < 200) {
        check.refusal = SoapErrors::interimAnswer(
            where, code, reply->attribute(QNetworkRequest::HttpReasonPhraseAttribute).toString());
        return check;
    }
    if (code == 401) {
        check.refusal = SoapErrors::serverAsksAuthentication(where, schemeOf(reply->rawHeader("WWW-Authenticate")));
        return check;
    }
    if (code == 407) {
        if (const QString name = proxy(); !name.isEmpty()) {
            check.refusal
                = SoapErrors::proxyAsksAuthentication(where, name, schemeOf(reply->rawHeader("Proxy-Authenticate")));
            return check;
        }
    }
    // A head that Qt's parser refuses (too many fields, a field too long, a line without a colon) comes through
    // with no field at all: the body would then be read until the server closes, without a length or a type.
    if (reply->rawHeaderList().isEmpty()) {
        check.refusal = SoapErrors::unreadableHeaders(where);
        return check;
    }
    // Qt decodes one encoding it knows and passes anything else on as it came, which the reader would then take
    // for broken XML.
    if (reply->hasRawHeader("Content-Encoding")) {
        const QByteArray raw = reply->rawHeader("Content-Encoding");
        QList<QByteArray> encodings;
        for (const QByteArray &value : raw.split(',')) {
            const QByteArray encoding = value.trimmed().toLower();
            if (!encoding.isEmpty() && encoding != "identity")
                encodings.append(encoding);
        }
        if (encodings.size() > 1) {
            check.refusal = SoapErrors::compressedAnswerUnreadable(
                where, SoapErrors::compressionStacked(QString::fromLatin1(raw)));
            return check;
        }
        if (encodings.size() == 1 && !decodedByQt(encodings.constFirst())) {
            check.refusal = SoapErrors::compressedAnswerUnreadable(
                where, SoapErrors::compressionUnknown(QString::fromLatin1(encodings.constFirst())));
            return check;
        }
    }
    if (!reply->hasRawHeader("Content-Length"))
        return check;
    // Fields repeated are joined with commas. Equal values are one length (RFC 9112 allows them); different ones,
    // or one that is not a number, leave the body's end unknown.
    const QByteArray raw = reply->rawHeader("Content-Length");
    const QList<QByteArray> values = raw.split(',');
    std::optional<qint64> length;
    for (const QByteArray &value : values) {
        const QByteArray digits = value.trimmed();
        bool ok = false;
        const qint64 number = allDigits(digits) ? digits.toLongLong(&ok) : -1;
        if (!ok || (length && *length != number)) {
            check.refusal = SoapErrors::invalidContentLength(where, QString::fromLatin1(raw));
            return check;
        }
        length = number;
    }
    // Qt takes the first field of several, but not one field that lists the value twice: that one it ignores and
    // reads until the close, which a kept-alive connection never brings.
    if (values.size() > 1 && !reply->header(QNetworkRequest::ContentLengthHeader).isValid())
        check.ownLength = length;
    return check;
}

} // namespace

HttpAnswer HttpTransport::exchange(
    QNetworkReply *reply, const QUrl &url, std::chrono::milliseconds idleTimeout, AnswerSink *sink)
{
    std::unique_ptr<QNetworkReply> owner(reply);
    const PeerNameCheck peerName(reply, url.host());
    // A password in the address is never shown.
    const QString where = url.toString(QUrl::RemovePassword);
    bool tooLarge = false;
    bool overTime = false;
    bool refused = false;
    bool headChecked = false;
    bool lengthReached = false;
    bool undecodable = false;
    bool requestSent = false;
    // Looked up only when a message needs it: the system's proxy resolution can be slow, and Qt has done it already.
    std::optional<QString> proxyName;
    const std::function<QString()> proxyOfThisExchange = [&] {
        if (!proxyName)
            proxyName = proxyOf(url);
        return *proxyName;
    };
    HeadCheck head;
    qint64 passedOn = 0;
    QByteArray kept; // the body, when no sink takes it
    auto checkTheHead = [&] {
        if (headChecked || !reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).isValid())
            return;
        headChecked = true;
        head = checkHead(reply, where, proxyOfThisExchange);
        // A proxy's 407 Qt ends itself, with its own error, since no credentials are given: ended here as well, the
        // exchange would end twice (Qt warns of it).
        const bool proxyEndsIt = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt() == 407;
        if (!head.refusal.isEmpty() && !reply->isFinished() && !proxyEndsIt)
            reply->abort();
    };
    // The body goes on as it arrives, so that neither Qt nor this layer holds it whole. It is taken in slices: what
    // Qt holds of a compressed body it decompresses as it is read, and a few megabytes of a gzip bomb would be
    // gigabytes in one read.
    auto passOn = [&] {
        checkTheHead();
        for (;;) {
            if (refused || tooLarge || lengthReached || undecodable || !head.refusal.isEmpty())
                return;
            // An aborted exchange (a time limit, Qt's own or ours) has closed the answer: nothing more to read.
            if (!reply->isOpen())
                return;
            QByteArray bytes = reply->read(ReadSliceBytes);
            if (bytes.isEmpty())
                return;
            if (head.ownLength) {
                // Past the length comes no part of this answer.
                if (bytes.size() >= *head.ownLength - passedOn) {
                    bytes.truncate(*head.ownLength - passedOn);
                    lengthReached = true;
                }
            }
            if (passedOn == 0 && sink) {
                const QVariant length = reply->header(QNetworkRequest::ContentLengthHeader);
                if (head.ownLength)
                    sink->expectSize(*head.ownLength);
                else if (length.isValid())
                    sink->expectSize(length.toLongLong());
            }
            passedOn += bytes.size();
            if (passedOn > MaxAnswerBytes) {
                tooLarge = true;
                reply->abort();
            } else if (!sink) {
                kept += bytes;
            } else if (!bytes.isEmpty() && !sink->write(bytes)) {
                refused = true;
                reply->abort();
            }
            if (lengthReached && !reply->isFinished())
                reply->abort();
        }
    };
    if (!reply->isFinished()) {
        QEventLoop loop;
        QObject::connect(reply, &QNetworkReply::finished, &loop, &QEventLoop::quit);
        QObject::connect(reply, &QNetworkReply::readyRead, &loop, passOn);
        // Qt's HTTP thread takes a bound on what it holds only once the request is under way. Until the answer's
        // headers tell whether its body is compressed, the bound is that of a compressed body: Qt decompresses all it
        // holds at once (and once more to count it) before this layer sees a byte, and 64 KiB of a gzip bomb is
        // already 64 MiB of text; 1 KiB is 1 MiB. A plain body is then read ahead further when a sink takes it.
        QObject::connect(reply, &QNetworkReply::requestSent, &loop, [reply, &requestSent] {
            requestSent = true;
            if (!reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).isValid())
                reply->setReadBufferSize(CompressedReadAheadBytes);
        });
        QObject::connect(reply, &QNetworkReply::metaDataChanged, &loop, [&] {
            if (reply->hasRawHeader("Content-Encoding"))
                reply->setReadBufferSize(CompressedReadAheadBytes);
            else
                reply->setReadBufferSize(sink ? ReadAheadBytes : 0);
            checkTheHead();
        });
        // Qt reports a body it cannot decompress with the error it also gives an unknown 4xx status, and keeps the
        // exchange going: it ends here, at once.
        QObject::connect(reply, &QNetworkReply::errorOccurred, &loop, [&](QNetworkReply::NetworkError code) {
            const int status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
            if (code == QNetworkReply::UnknownContentError && (status < 400 || status >= 500)
                && reply->hasRawHeader("Content-Encoding") && !tooLarge && head.refusal.isEmpty()) {
                undecodable = true;
                if (!reply->isFinished())
                    reply->abort();
            }
        });
        // The announced length tells at once; without one the bytes received do.
        QObject::connect(reply, &QNetworkReply::downloadProgress, &loop, [&](qint64 received, qint64 total) {
            if (!tooLarge && (received > MaxAnswerBytes || total > MaxAnswerBytes)) {
                tooLarge = true;
                reply->abort();
            }
        });
        QTimer totalLimit;
        totalLimit.setSingleShot(true);
        totalLimit.setTimerType(Qt::PreciseTimer);
        QObject::connect(&totalLimit, &QTimer::timeout, &loop, [&] {
            overTime = true;
            reply->abort();
        });
        totalLimit.start(m_totalTimeout);
        Platform::waitForBlockingCall(loop);
    }
    m_sinceLastExchange.start();

    // The wait ended before the exchange did: the user left the program meanwhile.
    if (!reply->isFinished()) {
        reply->abort();
        throw EAbort();
    }
    passOn();

    if (!head.refusal.isEmpty()) {
        // What the connection still holds (the rest of an answer Qt could not frame) must not answer the next call.
        m_manager->clearConnectionCache();
        throw HttpTransportError(head.refusal);
    }
    if (undecodable && !tooLarge) {
        m_manager->clearConnectionCache();
        throw HttpTransportError(SoapErrors::compressedAnswerUnreadable(where, SoapErrors::compressionCorrupt()));
    }
    if (tooLarge)
        throw HttpTransportError(SoapErrors::answerTooLarge(where, MaxAnswerBytes / (1024 * 1024)));
    if (overTime)
        throw HttpTransportError(SoapErrors::overTime(where, wholeSeconds(m_totalTimeout)));
    if (peerName.refusal())
        throw HttpTransportError(SoapErrors::tlsFailed(where, *peerName.refusal()));
    const QVariant status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute);
    const QNetworkReply::NetworkError error = reply->error();
    // Any HTTP status is an answer for the SOAP layer to judge (a fault comes with 500), unless the exchange broke
    // off before the whole answer was in: a connection closed or timed out, a broken chunked framing.
    const int statusCode = status.isValid() ? status.toInt() : 0;
    // Qt reads the reason phrase as Latin-1, which gives its bytes back as they came.
    const QString reason
        = headerText(reply->attribute(QNetworkRequest::HttpReasonPhraseAttribute).toString().toLatin1());
    // A redirect is not followed, so its target is what the user needs to hear. (For 307 and 308 Qt also reports
    // that the body could not be sent again, which it never is.)
    if (statusCode >= 300 && statusCode < 400 && reply->hasRawHeader("Location"))
        throw HttpTransportError(
            SoapErrors::redirected(where, statusCode, reason, headerText(reply->rawHeader("Location"))));
    // Without a length or chunks the body ends with the connection, as HTTP/1.1 allows, and only the document tells
    // a whole answer from one cut short. Qt's HTTP thread may take that close for a connection lost before any answer:
    // when the answer is already there as the request goes out, it reads all of it while it still counts the
    // connection as waiting, and the close that follows makes it want to send the request again (which the one-shot
    // body refuses), although every byte was handed on. So once every byte Qt delivered has been passed on, the
    // document decides, whatever Qt says of the close.
    const bool chunked = reply->rawHeader("Transfer-Encoding").trimmed().toLower() == "chunked";
    const bool endedByClosing
        = status.isValid() && !chunked && !reply->header(QNetworkRequest::ContentLengthHeader).isValid();
    const bool closed = error == QNetworkReply::NoError || isStatusError(error)
        || error == QNetworkReply::ContentReSendError || error == QNetworkReply::RemoteHostClosedError;
    bool whole = error == QNetworkReply::NoError || lengthReached;
    if (sink && !lengthReached && endedByClosing && closed && !refused && passedOn > 0) {
        if (!sink->endsWhole())
            throw HttpTransportError(SoapErrors::brokenAnswer(where, SoapErrors::closedBeforeTheEnd()));
        whole = true;
    }
    // A body that the reader refused was cut short on purpose: the answer is still the reader's to judge.
    if (status.isValid() && (refused || whole || isStatusError(error))) {
        HttpAnswer answer;
        answer.url = url.adjusted(QUrl::RemovePassword); // shown in messages: never its password
        answer.status = statusCode;
        answer.reason = reason;
        answer.contentType = reply->header(QNetworkRequest::ContentTypeHeader).toByteArray();
        if (!sink)
            answer.body = kept;
        // Qt ends a chunked body at a chunk size it cannot read, without an error: nothing arrived then.
        const bool nothingArrived = sink ? passedOn == 0 : answer.body.isEmpty();
        if (nothingArrived && chunked)
            throw HttpTransportError(SoapErrors::brokenAnswer(where, SoapErrors::emptyChunkedBody()));
        return answer;
    }

    // Through a proxy, a connection refused or closed is the proxy's: the service itself was never reached.
    if (const QString proxy = proxyOfThisExchange(); !proxy.isEmpty()) {
        if (error == QNetworkReply::ProxyConnectionClosedError
            || (!status.isValid()
                && (error == QNetworkReply::RemoteHostClosedError || error == QNetworkReply::ContentReSendError)))
            throw HttpTransportError(SoapErrors::proxyClosed(where, proxy));
        // A tunnel (https) that the proxy refuses comes as an unknown network error, before anything was sent.
        if (error == QNetworkReply::ConnectionRefusedError || error == QNetworkReply::ProxyConnectionRefusedError
            || (error == QNetworkReply::UnknownNetworkError && !status.isValid() && !requestSent))
            throw HttpTransportError(SoapErrors::proxyRefused(where, proxy));
        if (error == QNetworkReply::ProxyAuthenticationRequiredError)
            throw HttpTransportError(
                SoapErrors::proxyAsksAuthentication(where, proxy, schemeOf(reply->rawHeader("Proxy-Authenticate"))));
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
        throw HttpTransportError(SoapErrors::stalled(where, wholeSeconds(idleTimeout)));
    case QNetworkReply::ContentReSendError:
        // Qt would have sent the request again on a new connection: after no answer at all, or (with a chunked
        // answer) after part of one.
        if (status.isValid())
            throw HttpTransportError(SoapErrors::brokenAnswer(where, SoapErrors::closedBeforeTheEnd()));
        throw HttpTransportError(SoapErrors::closedWithoutAnswer(where));
    case QNetworkReply::ProtocolFailure:
        throw HttpTransportError(SoapErrors::brokenAnswer(where, reply->errorString()));
    default:
        throw HttpTransportError(SoapErrors::exchangeFailed(where, reply->errorString()));
    }
}
