// ConfigurateurZembrel local platform: reads one SOAP 1.1 RPC/encoded request.
// SPDX-License-Identifier: MIT
#pragma once

#include "simulator/RecordedCall.h"

#include <QtCore/QSet>
#include <QtCore/QString>

class QByteArray;

// Reads a request with its own code on QXmlStreamReader: it shares nothing with the connector's envelope writer,
// so that a mistake there shows here. It is lenient where SOAP 1.1 section 5 is (any prefixes, encodingStyle on
// any element, xsi:type present or not, values inline or as multi-reference elements) and strict where a real
// server must be (no DTD, a SOAP 1.1 envelope, a bounded depth).
class SoapRequestReader
{
public:
    enum class Failure { None, Client, VersionMismatch, MustUnderstand };

    static constexpr int MaximumDepth = 32;

    // Parameters named here are decoded as records even when they have no member.
    explicit SoapRequestReader(QSet<QString> recordParameterNames);

    bool read(const QByteArray &body);

    Failure failure() const { return m_failure; }
    QString failureText() const { return m_failureText; }

    QString operation() const { return m_operation; }
    QString operationNamespace() const { return m_operationNamespace; }
    const QList<RecordedParameter> &parameters() const { return m_parameters; }

private:
    bool fail(Failure failure, const QString &text);

    QSet<QString> m_recordParameterNames;
    Failure m_failure = Failure::None;
    QString m_failureText;
    QString m_operation;
    QString m_operationNamespace;
    QList<RecordedParameter> m_parameters;
};
