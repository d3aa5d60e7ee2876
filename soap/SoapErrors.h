// ConfigurateurZembrel: the errors of the SOAP runtime and their French texts.
// SPDX-License-Identifier: MIT
#pragma once

#include "platform/core/Exception.h"

#include <QString>
#include <QStringList>

/** The exchange with the service failed below SOAP: connection, TLS, HTTP status, time-out. */
class HttpTransportError : public Exception
{
public:
    using Exception::Exception;
};

/** The service's answer cannot be read as the answer of the operation called. */
class SoapError : public Exception
{
public:
    using Exception::Exception;
};

/** A call that cannot be sent as it stands: it is refused before anything goes out. */
class SoapRequestError : public Exception
{
public:
    using Exception::Exception;
};

namespace SoapErrors {

QString notRegistered(const QString &interfaceName);
QString unsendableText(const QString &operation, const QString &parameter);

QString connectionRefused(const QString &url);
QString hostNotFound(const QString &url, const QString &host);
QString tlsFailed(const QString &url, const QString &detail);
/** Why a certificate is not the host's: the DNS names and the IP addresses it is for instead. */
QString certificateNameMismatch(const QString &host, const QStringList &names, const QStringList &addresses);
QString stalled(const QString &url, int seconds);
QString overTime(const QString &url, int seconds);
QString closedWithoutAnswer(const QString &url);
QString brokenAnswer(const QString &url, const QString &detail);
QString emptyChunkedBody();
QString closedBeforeTheEnd();
QString httpStatus(const QString &url, int status, const QString &reason);
QString redirected(const QString &url, int status, const QString &reason, const QString &location);
QString exchangeFailed(const QString &url, const QString &detail);
QString answerTooLarge(const QString &url, qint64 mebibytes);
QString interimAnswer(const QString &url, int status, const QString &reason);
QString unreadableHeaders(const QString &url);
QString invalidContentLength(const QString &url, const QString &value);
QString serverAsksAuthentication(const QString &url, const QString &scheme);
QString proxyRefused(const QString &url, const QString &proxy);
QString proxyClosed(const QString &url, const QString &proxy);
QString proxyAsksAuthentication(const QString &url, const QString &proxy, const QString &scheme);
QString compressedAnswerUnreadable(const QString &url, const QString &detail);
QString compressionCorrupt();
QString compressionStacked(const QString &encodings);
QString compressionUnknown(const QString &encoding);

QString notWellFormed(const QString &detail, qint64 line, qint64 column);
QString notSoapEnvelope();
QString notSoapAnswer(const QString &mediaType);
QString dtdRefused();
QString noResult(const QString &operation);
QString invalidBoolean(const QString &text);
QString invalidInteger(const QString &text);
QString invalidEnumeration(const QString &text);
QString circularReference(const QString &href);
QString unknownReference(const QString &href);
QString externalReference(const QString &href);
QString processingInstruction(const QString &target);
QString unknownEncoding(const QString &encoding);
QString tooDeep();
QString tooManyElements(qint64 limit);
QString tooManyAttributes(int limit);
QString tooManyNamespaces(int limit);
QString markupTooLong(qint64 mebibytes);
QString namespaceTooLong(qint64 limit);
QString tooManyPrefixes(qint64 limit);
QString tooManyAttributeNames(qint64 limit);
/** A header entry that the answer's receiver must understand: its qualified name and its namespace. */
QString mustUnderstandHeader(const QString &qualifiedName, const QString &nameSpace);

QString wsdlPortMissing(const QString &location, const QString &service, const QString &port);
QString wsdlUnreadable(const QString &location, const QString &detail);

} // namespace SoapErrors
