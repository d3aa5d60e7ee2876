// ConfigurateurZembrel local platform: what the platform saw of one call, for the tests.
// SPDX-License-Identifier: MIT
#pragma once

#include <QtCore/QByteArray>
#include <QtCore/QList>
#include <QtCore/QMetaType>
#include <QtCore/QString>

// One member of a record argument, as it stood in the request. A member that was not sent has no entry at all,
// so an absent member and an empty one stay apart.
struct RecordedMember
{
    QString name;
    QString value;
    bool nil = false;
};

struct RecordedParameter
{
    enum class Kind { String, Record, Nil };

    QString name;
    Kind kind = Kind::String;
    QString text; // String: its text
    QList<RecordedMember> members; // Record: the members that were present, in the order received
    QString typeName; // local part of xsi:type, empty when the request gave none
    QString typeNamespace; // namespace of xsi:type, resolved against the request's prefixes
    bool viaReference = false; // the value came from a multi-reference element (href/id)

    bool hasMember(const QString &memberName) const;
    const RecordedMember *member(const QString &memberName) const;
    QString memberValue(const QString &memberName) const;
    QStringList memberNames() const;
};

struct RecordedCall
{
    QString operation;
    QString operationNamespace;
    QString soapAction; // the header as received, quotes included
    bool soapActionPresent = false;
    QList<RecordedParameter> parameters; // in the order received
    QByteArray requestBody;
    bool fault = false; // the platform answered with a fault
    int failureCode = 0; // faultcode of the FailureType detail, 0 when none

    const RecordedParameter *parameter(const QString &name) const;
    QString text(const QString &name) const;
    QStringList parameterNames() const;
};

Q_DECLARE_METATYPE(RecordedCall)
