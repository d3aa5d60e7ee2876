// ConfigurateurZembrel local platform: writes answers and faults in the form of an RPC/encoded PHP SoapServer.
// SPDX-License-Identifier: MIT
#pragma once

#include "simulator/PlatformQuote.h"

#include <QtCore/QByteArray>
#include <QtCore/QList>
#include <QtCore/QString>
#include <QtCore/QStringList>

namespace SoapAnswerWriter {

QByteArray booleanAnswer(const QString &operation, bool value);
QByteArray stringAnswer(const QString &operation, const QString &value);
QByteArray stringArrayAnswer(const QString &operation, const QStringList &values);
QByteArray assistantArrayAnswer(const QString &operation, const QList<AssistantEntry> &entries);

// A string answer whose text is given already escaped as XML character data, in UTF-8: a 50 MB quote is then
// copied once instead of going through a writer character by character.
QByteArray stringAnswerFromEscaped(const QString &operation, const QByteArray &escapedText);

// A fault of the service itself, with its FailureType detail.
QByteArray failure(int code, const QString &faultString, const QString &faultDetail);
// A fault about the message: faultcode SOAP-ENV:<code> ("Client", "VersionMismatch", "MustUnderstand"), no detail.
QByteArray messageFault(const QString &code, const QString &faultString);

} // namespace SoapAnswerWriter
