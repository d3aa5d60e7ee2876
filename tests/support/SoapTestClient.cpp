// ConfigurateurZembrel tests: a raw SOAP client for the local platform, on QNetworkAccessManager and fixture files.
// SPDX-License-Identifier: MIT
#include "tests/support/SoapTestClient.h"

#include "QuorvaneContract.h"

#include <QtCore/QFile>
#include <QtCore/QXmlStreamReader>
#include <QtNetwork/QNetworkReply>
#include <QtTest/QSignalSpy>
#include <QtTest/QTest>

using namespace Qt::Literals::StringLiterals;

// Posts SOAP requests made from fixture files and reads the answers into SoapReply. call fills the
// fixture named after the operation, builds the matching SOAPAction and gives both to post, which
// runs the event loop until the reply is in and passes its body to parseSoapReply; login is such a
// call reduced to its result text. Transport and XML outcomes are kept in separate fields, so a
// fault sent with an HTTP error status still comes back parsed.
SoapTestClient::SoapTestClient(QUrl endpoint)
    : m_endpoint(std::move(endpoint))
{
}

QString SoapTestClient::fixturePath(const QString &name)
{
    return QStringLiteral(SIMULATOR_FIXTURES_DIR) + u'/' + name;
}

QByteArray SoapTestClient::fixture(const QString &name, const QHash<QString, QString> &values)
{
    // Read once: the load benchmark builds thousands of requests from the same few files.
    static QHash<QString, QString> cache;
    if (!cache.contains(name)) {
        QFile file(fixturePath(name));
        if (!file.open(QIODevice::ReadOnly))
            qFatal("Missing fixture %s", qPrintable(name));
        // The text is cached before any placeholder is filled, so the values of one call do not
        // reach the next.
        cache.insert(name, QString::fromUtf8(file.readAll()));
    }
    QString text = cache.value(name);
    QHash<QString, QString> all = values;
    // A typeNamespace given by the caller wins over the contract's, so a test can send another
    // one.
    if (!all.contains(u"typeNamespace"_s))
        all.insert(u"typeNamespace"_s, QString::fromUtf16(QuorvaneContract::TypeNamespace));
    // Each key is replaced wherever it stands in the text; a placeholder that has no value stays
    // as written.
    for (auto it = all.cbegin(); it != all.cend(); ++it)
        text.replace(u"{{"_s + it.key() + u"}}"_s, it.value().toHtmlEscaped());
    return text.toUtf8();
}

SoapReply SoapTestClient::post(const QByteArray &body, const QByteArray &soapAction, bool withSoapAction, int timeoutMs)
{
    QNetworkRequest request(m_endpoint);
    request.setHeader(QNetworkRequest::ContentTypeHeader, QByteArrayLiteral("text/xml; charset=utf-8"));
    // Without the flag the header is left out altogether, which is not the same request as one
    // with an empty SOAPAction.
    if (withSoapAction)
        request.setRawHeader("SOAPAction", soapAction);
    QNetworkReply *reply = m_network.post(request, body);
    QSignalSpy finished(reply, &QNetworkReply::finished);
    // A reply that finished before the spy was made will not signal again, so waiting for it would
    // use up the whole timeout; hence the check of isFinished first.
    if (!reply->isFinished() && !finished.wait(timeoutMs)) {
        reply->abort();
        reply->deleteLater();
        SoapReply timedOut;
        timedOut.transportError = u"no answer within %1 ms"_s.arg(timeoutMs);
        return timedOut;
    }
    // Parsing makes a new SoapReply, so it comes first and the transport fields are filled in
    // afterwards; the other way round they would be lost.
    SoapReply result = parseSoapReply(reply->readAll());
    result.httpStatus = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
    result.contentType = reply->header(QNetworkRequest::ContentTypeHeader).toByteArray();
    // Any HTTP status counts as a working transport, 500 included. When no HTTP answer came the
    // attribute is missing, toInt gives 0 and the network error is kept instead.
    result.transportOk = result.httpStatus != 0;
    if (!result.transportOk)
        result.transportError = reply->errorString();
    reply->deleteLater();
    return result;
}

SoapReply SoapTestClient::call(const QString &operation, const QHash<QString, QString> &values)
{
    // The operation names both the action and the file: save posts save.xml with the interface
    // namespace, a # and save, all inside quotes.
    const QByteArray action
        = "\"" + QString::fromUtf16(QuorvaneContract::InterfaceNamespace).toUtf8() + "#" + operation.toUtf8() + "\"";
    return post(fixture(operation + u".xml"_s, values), action);
}

QString SoapTestClient::login(const QString &compte, const QString &identifiant, const QString &motDePasse)
{
    const SoapReply reply = call(
        u"authenticatePlinthor"_s, {{u"loginR"_s, compte}, {u"loginU"_s, identifiant}, {u"passU"_s, motDePasse}});
    // A fault gives a null string and a failed transport leaves the result text empty, so
    // isEmpty() covers both.
    return reply.isFault ? QString() : reply.resultText;
}

// One pass over the document, where depth and local name decide which field an element fills. The
// depth must match the reader's position: readElementText consumes the end tag too, so each use of
// it is paired with a decrement. A reader error ends the loop and what was read until then stays
// in the reply.
SoapReply parseSoapReply(const QByteArray &body)
{
    SoapReply r;
    r.body = body;
    const QString instanceNs = QString::fromUtf16(QuorvaneContract::XmlSchemaInstanceNamespace);
    const QString encodingNs = QString::fromUtf16(QuorvaneContract::SoapEncodingNamespace);
    const QString typeNs = QString::fromUtf16(QuorvaneContract::TypeNamespace);

    QXmlStreamReader xml(body);
    // Depth 1 Envelope, 2 Body, 3 answer or Fault, 4 result or fault parts, 5 items or FailureType, 6 members.
    int depth = 0;
    bool inFault = false, inFailure = false;
    while (!xml.atEnd()) {
        const auto token = xml.readNext();
        if (token == QXmlStreamReader::StartElement) {
            ++depth;
            const QString name = xml.name().toString();
            if (depth == 1) {
                r.envelopeNamespace = xml.namespaceUri().toString();
            } else if (depth == 3) {
                r.answerName = name;
                r.answerNamespace = xml.namespaceUri().toString();
                inFault = name == u"Fault";
                r.isFault = inFault;
            } else if (depth == 4 && inFault) {
                // Reading faultcode enters at depth 4 and leaves the reader past its end tag, so
                // the depth goes back to 3 here; otherwise faultstring would be taken for depth 5.
                if (name == u"faultcode")
                    r.faultCode = xml.readElementText(), --depth;
                else if (name == u"faultstring")
                    r.faultString = xml.readElementText(), --depth;
            } else if (depth == 4 && r.resultName.isEmpty()) {
                r.resultName = name;
                r.resultType = xml.attributes().value(instanceNs, u"type"_s).toString();
                r.arrayType = xml.attributes().value(encodingNs, u"arrayType"_s).toString();
                // An array is left open so that its items come up at depth 5. Any other result is
                // read as text, and a child element inside it is a reader error, which makes the
                // reply not well formed.
                if (r.arrayType.isEmpty()) {
                    r.resultText = xml.readElementText();
                    --depth;
                }
            } else if (depth == 5 && inFault && name == u"FailureType") {
                inFailure = true;
                // The type is compared by its ending, so the prefix may be any; the namespace
                // checked is that of the element itself.
                r.hasFailureType = xml.attributes().value(instanceNs, u"type"_s).endsWith(u":FailureType"_s)
                    && xml.namespaceUri() == typeNs;
                r.failureTypeNamespace = xml.namespaceUri().toString();
            } else if (depth == 5 && !inFault) {
                // An array item: a string, or a struct read member by member.
                QHash<QString, QString> item;
                QString text;
                // Each member is consumed up to its end tag, so the first EndElement seen here is
                // the item's own.
                while (!xml.atEnd()) {
                    const auto inner = xml.readNext();
                    if (inner == QXmlStreamReader::StartElement)
                        item.insert(xml.name().toString(), xml.readElementText());
                    else if (inner == QXmlStreamReader::Characters)
                        text += xml.text();
                    else if (inner == QXmlStreamReader::EndElement)
                        break;
                }
                // An item without members is kept under the empty key even when its text is empty,
                // so the number of items still matches the array.
                if (item.isEmpty())
                    item.insert(QString(), text);
                r.items.append(item);
                --depth;
            } else if (depth == 6 && inFailure) {
                // The text is read before the name is looked at, so an unknown member is consumed
                // as well and the depth stays right.
                const QString text = xml.readElementText();
                --depth;
                if (name == u"faultcode")
                    r.failureCode = text.toInt();
                else if (name == u"faultstring")
                    r.failureString = text;
                else if (name == u"faultdetail")
                    r.failureDetail = text;
            }
        } else if (token == QXmlStreamReader::EndElement) {
            // The depth is still that of the closing element here: 5 is the end of FailureType,
            // after which no member belongs to it.
            if (depth == 5)
                inFailure = false;
            --depth;
        }
    }
    // A root element without a namespace fails this too, even in a document that is correct XML.
    r.wellFormed = !xml.hasError() && !r.envelopeNamespace.isEmpty();
    return r;
}
