// ConfigurateurZembrel diagnostics: what the network shows of a failed call: the proxy in the way, the server's
// certificate, the page a web server answered instead of the service.
// SPDX-License-Identifier: MIT
#include "diag/NetworkFindings.h"

#include <QEventLoop>
#include <QNetworkAccessManager>
#include <QNetworkProxy>
#include <QNetworkProxyFactory>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QRegularExpression>
#include <QSslCertificate>
#include <QSslSocket>
#include <QStringDecoder>
#include <QTimer>

#include <memory>

using namespace Qt::Literals::StringLiterals;

namespace {

namespace Texts {
const QString Proxy = u"Proxy\u00a0: %1 (réglages du système)"_s;
const QString NoProxy = u"Proxy\u00a0: aucun, connexion directe"_s;
const QString Certificate = u"Certificat du serveur\u00a0: sujet «\u00a0%1\u00a0», émetteur «\u00a0%2\u00a0», "
                            u"valable du %3 au %4%5"_s;
// This fragment and the two after it open with a comma because they are appended to one another
// and fill %5 of Certificate: a certificate both self-signed and expired ends with ", auto-signé,
// expiré", an ordinary one with nothing.
const QString SelfSigned = u", auto-signé"_s;
const QString Expired = u", expiré"_s;
const QString NotYetValid = u", pas encore valable"_s;
const QString Verification = u"Vérification du certificat\u00a0: %1"_s;
const QString InstallAuthority
    = u"À faire\u00a0: installer le certificat de l'autorité «\u00a0%1\u00a0» dans le magasin de certificats de "
      u"Windows du poste où tourne le connecteur, «\u00a0Autorités de certification racines de confiance\u00a0» "
      u"(certlm.msc pour l'ordinateur local)\u00a0; sous Linux, dans /usr/local/share/ca-certificates puis "
      u"update-ca-certificates."_s;
const QString InstallSelfSigned
    = u"À faire\u00a0: ce certificat est auto-signé\u00a0; installer ce certificat lui-même («\u00a0%1\u00a0») dans "
      u"le magasin de certificats de Windows du poste où tourne le connecteur, «\u00a0Autorités de certification "
      u"racines de confiance\u00a0» (certlm.msc), ou mieux, faire émettre au serveur un certificat par une autorité "
      u"reconnue."_s;
const QString RenewCertificate
    = u"À faire\u00a0: le certificat du serveur n'est pas valable à cette date\u00a0: c'est au serveur de le "
      u"renouveler (ou vérifiez l'horloge du poste)."_s;
const QString NameCertificate
    = u"À faire\u00a0: le certificat du serveur ne nomme pas l'hôte «\u00a0%1\u00a0»\u00a0: utilisez dans "
      u"Service/Adresse un nom que le certificat porte, ou faites-le remplacer sur le serveur."_s;
const QString PageText = u"Début de la page reçue (%1)\u00a0: «\u00a0%2\u00a0»"_s;
const QString NotTheService
    = u"À faire\u00a0: cette adresse mène à un site web, pas au service SOAP du connecteur\u00a0: vérifiez "
      u"Service/Adresse (forme attendue\u00a0: https://hôte/classesQV/core/modules/webservice/"
      u"wsquorvane_plinthor.php), ou un portail du réseau qui intercepte les connexions."_s;
const QString DateFormat = u"dd/MM/yyyy"_s;
} // namespace Texts

// Limits the TLS handshake wait and, in the page probe, both the silence allowed on the transfer
// and the whole wait. Both probes hold up the caller meanwhile.
constexpr int ProbeMilliseconds = 15000;
constexpr qsizetype PageBytes = 64 * 1024;
constexpr qsizetype PageTextShown = 300;

// The proxies for this address in order of preference. proxyLine and certificateFindings both ask
// here, so the proxy reported and the one the handshake goes through come from the same answer.
QList<QNetworkProxy> proxiesFor(const QUrl &endpoint)
{
    return QNetworkProxyFactory::proxyForQuery(QNetworkProxyQuery(endpoint));
}

// The subject's names, or the issuer's, as "CN=…, O=…, OU=…". A field may hold several values and
// each gets its own key: two units give "OU=a, OU=b". An absent field leaves no trace, so the
// result may be empty.
QString names(const QSslCertificate &certificate, bool issuer)
{
    QStringList parts;
    const auto info = [&](QSslCertificate::SubjectInfo field) {
        return issuer ? certificate.issuerInfo(field) : certificate.subjectInfo(field);
    };
    for (const auto &[field, key] :
        {std::pair {QSslCertificate::CommonName, u"CN"_s}, std::pair {QSslCertificate::Organization, u"O"_s},
            std::pair {QSslCertificate::OrganizationalUnitName, u"OU"_s}}) {
        for (const QString &value : info(field))
            parts.append(key + u'=' + value);
    }
    return parts.join(u", "_s);
}

// The server's certificate as a plain TLS handshake receives it, checked by Qt against the system's store.
QStringList certificateFindings(const QUrl &endpoint)
{
    QSslSocket socket;
    const QList<QNetworkProxy> proxies = proxiesFor(endpoint);
    if (!proxies.isEmpty())
        socket.setProxy(proxies.constFirst());
    // Filled by the slot below while waitForEncrypted runs. ignoreSslErrors has to be called from
    // within that slot, since the handshake is given up if the errors are still standing when it
    // returns.
    QList<QSslError> errors;
    // The handshake goes on past the errors so that the certificate can be read; no byte of a request follows.
    QObject::connect(&socket, &QSslSocket::sslErrors, &socket, [&](const QList<QSslError> &reported) {
        errors = reported;
        socket.ignoreSslErrors();
    });
    socket.connectToHostEncrypted(endpoint.host(), quint16(endpoint.port(443)));
    // A handshake that fails late may still have delivered the certificate, which is enough to go
    // on. Only a failure without one ends here, with no lines.
    if (!socket.waitForEncrypted(ProbeMilliseconds) && socket.peerCertificate().isNull())
        return {};
    const QSslCertificate certificate = socket.peerCertificate();
    socket.abort();
    if (certificate.isNull())
        return {};

    const QDateTime now = QDateTime::currentDateTimeUtc();
    QString state;
    if (certificate.isSelfSigned())
        state += Texts::SelfSigned;
    // Expiry is tested first and the start date only otherwise, so at most one of the two remarks
    // is added.
    if (certificate.expiryDate() < now)
        state += Texts::Expired;
    else if (certificate.effectiveDate() > now)
        state += Texts::NotYetValid;
    // All five values go in through a single arg call: a "%1" inside a name taken from the
    // certificate is then left as text, where chained calls would replace it.
    QStringList lines {Texts::Certificate.arg(names(certificate, false), names(certificate, true),
        certificate.effectiveDate().toString(Texts::DateFormat), certificate.expiryDate().toString(Texts::DateFormat),
        state)};
    if (errors.isEmpty())
        return lines;
    QStringList reasons;
    bool untrusted = false;
    bool outOfDate = false;
    bool wrongName = false;
    // One handshake can report several errors, so the flags are independent and up to three pieces
    // of advice may follow. Whatever concerns neither the dates nor the host name counts as a
    // matter of trust.
    for (const QSslError &error : std::as_const(errors)) {
        reasons.append(error.errorString());
        switch (error.error()) {
        case QSslError::CertificateExpired:
        case QSslError::CertificateNotYetValid:
            outOfDate = true;
            break;
        case QSslError::HostNameMismatch:
            wrongName = true;
            break;
        default:
            untrusted = true;
            break;
        }
    }
    // Different certificates of the chain can raise the same message; it is shown once, at its
    // first place.
    reasons.removeDuplicates();
    lines.append(Texts::Verification.arg(reasons.join(u"\u00a0; "_s)));
    // A self-signed certificate has no authority above it, so the advice names its own subject;
    // otherwise it names the issuer to install.
    if (untrusted) {
        lines.append(certificate.isSelfSigned() ? Texts::InstallSelfSigned.arg(names(certificate, false))
                                                : Texts::InstallAuthority.arg(names(certificate, true)));
    }
    if (outOfDate)
        lines.append(Texts::RenewCertificate);
    if (wrongName)
        lines.append(Texts::NameCertificate.arg(endpoint.host()));
    return lines;
}

// What the address answers to a request that carries nothing of the user: a web page shows itself there too.
QStringList pageFindings(const QUrl &endpoint)
{
    QNetworkAccessManager manager;
    QNetworkRequest request(endpoint);
    request.setHeader(QNetworkRequest::ContentTypeHeader, u"text/xml; charset=utf-8"_s);
    request.setRawHeader("SOAPAction", "\"\"");
    // A redirect is not followed: what gets examined is the answer of the configured address
    // itself, not of the place it points to.
    request.setAttribute(QNetworkRequest::RedirectPolicyAttribute, QNetworkRequest::ManualRedirectPolicy);
    request.setTransferTimeout(ProbeMilliseconds);
    // A well-formed envelope with an empty body: it looks like a SOAP call but names no operation
    // and holds no data.
    const QByteArray probe = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<SOAP-ENV:Envelope "
                             "xmlns:SOAP-ENV=\"http://schemas.xmlsoap.org/soap/envelope/\"><SOAP-ENV:Body/>"
                             "</SOAP-ENV:Envelope>\n";
    std::unique_ptr<QNetworkReply> reply(manager.post(request, probe));
    QByteArray body;
    QEventLoop loop;
    QObject::connect(reply.get(), &QNetworkReply::readyRead, &loop, [&] {
        // Reads no more than what is left of the limit: with 60000 bytes held, at most 5536 more
        // are taken. Reaching 65536 ends the wait even if the page goes on.
        body += reply->read(PageBytes - body.size());
        if (body.size() >= PageBytes)
            loop.quit();
    });
    QObject::connect(reply.get(), &QNetworkReply::finished, &loop, &QEventLoop::quit);
    // The transfer timeout starts again whenever bytes move, so a server that trickles its page
    // could outlast it; this timer bounds the whole wait.
    QTimer::singleShot(ProbeMilliseconds, &loop, &QEventLoop::quit);
    if (!reply->isFinished())
        loop.exec();
    // Takes what arrived without being read in the slot. This comes before abort, which closes the
    // reply and discards its unread data.
    if (reply->isOpen())
        body += reply->read(PageBytes - body.size());
    const QByteArray contentType = reply->header(QNetworkRequest::ContentTypeHeader).toByteArray();
    const int status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
    if (!reply->isFinished())
        reply->abort();
    // A proxy's own page (it asks for a password) says nothing of the address: the transport's message says it all.
    if (status == 407 || reply->error() == QNetworkReply::ProxyAuthenticationRequiredError)
        return {};
    // The declared type is not enough: a page sent without a type, or with a wrong one, is
    // recognised by how it opens, whatever the letter case and leading blanks. An answer that
    // passes neither test gives no lines.
    const QByteArray start = body.left(512).trimmed().toLower();
    const bool html
        = contentType.toLower().contains("html") || start.startsWith("<!doctype html") || start.startsWith("<html");
    if (!html)
        return {};
    QString text = htmlPageText(body, contentType);
    if (text.isEmpty())
        return {};
    // A text of 400 characters is shown as its first 300 and an ellipsis.
    if (text.size() > PageTextShown)
        text = text.left(PageTextShown) + u'…';
    const QString type = contentType.isEmpty() ? u"HTML"_s : QString::fromLatin1(contentType);
    return {Texts::PageText.arg(type, text), Texts::NotTheService};
}

} // namespace

QString proxyLine(const QUrl &endpoint)
{
    // The first entry that settles the matter wins: if a direct connection is listed before a
    // proxy, the answer is "aucun". Other proxy types are passed over, and a list with nothing
    // usable also gives "aucun".
    for (const QNetworkProxy &proxy : proxiesFor(endpoint)) {
        if (proxy.type() == QNetworkProxy::HttpProxy || proxy.type() == QNetworkProxy::Socks5Proxy)
            return Texts::Proxy.arg(u"%1:%2"_s.arg(proxy.hostName()).arg(proxy.port()));
        if (proxy.type() == QNetworkProxy::NoProxy)
            break;
    }
    return Texts::NoProxy;
}

QStringList networkFindings(const CallFailure &failure, const QUrl &endpoint)
{
    // This test must come first: a transport failure over https is looked into by its certificate
    // alone, even when that yields no lines. The next test therefore meets Transport only for
    // other schemes, such as http.
    if (failure.kind == CallFailure::Transport && endpoint.scheme() == u"https"_s)
        return certificateFindings(endpoint);
    if (failure.kind == CallFailure::UnreadableAnswer || failure.kind == CallFailure::Transport)
        return pageFindings(endpoint);
    return {};
}

QString htmlPageText(const QByteArray &body, const QByteArray &contentType)
{
    // The page's own marks (byte order mark, meta tag) give the first choice of encoding. A
    // charset named in the HTTP header replaces it if Qt knows that name, and UTF-8 serves when
    // neither gives a usable decoder.
    QStringDecoder decoder = QStringDecoder::decoderForHtml(body);
    const qsizetype charset = contentType.toLower().indexOf("charset=");
    if (charset >= 0) {
        QStringDecoder named(contentType.mid(charset + 8).trimmed().replace('"', "").constData());
        if (named.isValid())
            decoder = std::move(named);
    }
    if (!decoder.isValid())
        decoder = QStringDecoder(QStringDecoder::Utf8);
    QString html = decoder(body);
    // The \1 makes each block end at its own closing tag, and the \b keeps "<header>" from being
    // taken for "<head>".
    static const QRegularExpression hidden(u"<(script|style|head)\\b.*?</\\1\\s*>|<!--.*?-->"_s,
        QRegularExpression::CaseInsensitiveOption | QRegularExpression::DotMatchesEverythingOption);
    static const QRegularExpression title(u"<title\\b[^>]*>(.*?)</title\\s*>"_s,
        QRegularExpression::CaseInsensitiveOption | QRegularExpression::DotMatchesEverythingOption);
    static const QRegularExpression tag(u"<[^>]*>"_s);
    // The title has to be captured before the hidden parts are removed, as it normally stands
    // inside the head that goes with them.
    const QRegularExpressionMatch titleMatch = title.match(html);
    QString text = titleMatch.hasMatch() ? titleMatch.captured(1) + u" — "_s : QString();
    html.remove(hidden);
    // Each tag becomes a space rather than nothing, so that "<p>Un</p><p>Deux</p>" does not run
    // together as "UnDeux".
    text += html.replace(tag, u" "_s);
    // Entities are decoded after the tags are gone, so "&lt;b&gt;" survives as the visible text
    // "<b>". A single pass decodes each once: "&amp;lt;" gives "&lt;", not "<". Names outside this
    // list, such as "&eacute;", stay as written.
    static const QRegularExpression entity(u"&(#x[0-9a-fA-F]+|#[0-9]+|amp|lt|gt|quot|apos|nbsp);"_s);
    QString decoded;
    qsizetype last = 0;
    for (QRegularExpressionMatchIterator it = entity.globalMatch(text); it.hasNext();) {
        const QRegularExpressionMatch match = it.next();
        // Copies the text between the previous entity and this one; `last` is the end of what has
        // been handled, and the tail is added after the loop.
        decoded += QStringView(text).sliced(last, match.capturedStart() - last);
        const QString name = match.captured(1);
        if (name == u"amp"_s)
            decoded += u'&';
        else if (name == u"lt"_s)
            decoded += u'<';
        else if (name == u"gt"_s)
            decoded += u'>';
        else if (name == u"quot"_s)
            decoded += u'"';
        else if (name == u"apos"_s)
            decoded += u'\'';
        else if (name == u"nbsp"_s)
            decoded += u' ';
        else {
            // "&#xE9;" arrives as "#xE9": two characters are skipped and "E9" is read in base 16,
            // giving 233, "é". "&#233;" skips one and is read in base 10.
            const bool hex = name.startsWith(u"#x"_s);
            const uint code = name.mid(hex ? 2 : 1).toUInt(nullptr, hex ? 16 : 10);
            // toUInt gives 0 for a number too large to hold, so that case is dropped here together
            // with zero, surrogates and values past the end of Unicode. The reference then
            // vanishes from the text.
            if (code > 0 && code <= 0x10FFFF && !(code >= 0xD800 && code <= 0xDFFF))
                decoded += QString::fromUcs4(reinterpret_cast<const char32_t *>(&code), 1);
        }
        last = match.capturedEnd();
    }
    decoded += QStringView(text).sliced(last);
    return decoded.simplified().remove(QRegularExpression(u"^ — "_s));
}
