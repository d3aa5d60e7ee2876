// ConfigurateurZembrel: run-time descriptions of the types, records and interfaces that travel over SOAP.
// SPDX-License-Identifier: MIT
#include "soap/TypeInfo.h"

using namespace Qt::Literals::StringLiterals;

namespace {

TypeInfo builtin(TypeKind kind, const QString &name)
{
    TypeInfo t;
    t.kind = kind;
    t.name = name;
    return t;
}

} // namespace

template <> const TypeInfo &typeInfoOf<QString>()
{
    static const TypeInfo info = builtin(TypeKind::String, u"UnicodeString"_s);
    return info;
}

template <> const TypeInfo &typeInfoOf<bool>()
{
    static const TypeInfo info = builtin(TypeKind::Boolean, u"Boolean"_s);
    return info;
}

template <> const TypeInfo &typeInfoOf<qint32>()
{
    static const TypeInfo info = builtin(TypeKind::Integer, u"Integer"_s);
    return info;
}

int InterfaceInfo::indexOf(const QString &operation) const
{
    for (int i = 0; i < operations.size(); ++i) {
        if (operations.at(i).name == operation)
            return i;
    }
    return -1;
}

namespace SoapValues {

QVariant record(const void *object)
{
    // Requests only read their records; the variant cannot hold a pointer to const.
    return QVariant::fromValue(const_cast<void *>(object));
}

void *toRecord(const QVariant &value)
{
    return value.value<void *>();
}

QVariant recordList(const QList<void *> &objects)
{
    return QVariant::fromValue(objects);
}

QList<void *> toRecordList(const QVariant &value)
{
    return value.value<QList<void *>>();
}

} // namespace SoapValues
