// ConfigurateurZembrel: the registry of remotable types and their XML type names.
// SPDX-License-Identifier: MIT
#pragma once

#include "soap/TypeInfo.h"

#include <QHash>
#include <QList>
#include <QString>

#include <optional>

struct XmlTypeName
{
    QString nameSpace;
    QString name;
    friend bool operator==(const XmlTypeName &, const XmlTypeName &) = default;
};

enum class MultiRefOption {
    Default,
    Never,
};

/** XML type name and namespace of enumerations, arrays, records and faults. */
class TRemotableClassRegistry
{
public:
    TRemotableClassRegistry();

    /** For a type that is not a class: an enumeration or an array. */
    void RegisterXSInfo(
        const TypeInfo &info, const QString &uri, const QString &name, const QString &externalName = {});
    /** For a record or fault class. */
    void RegisterXSClass(const TypeInfo &info, const QString &uri, const QString &name,
        const QString &externalName = {}, bool isScalar = false, MultiRefOption multiRef = MultiRefOption::Default);

    std::optional<XmlTypeName> xmlTypeOf(const TypeInfo &info) const;
    const TypeInfo *typeOf(const XmlTypeName &xmlType) const;
    /** The registered types of one kind, in registration order. */
    QList<const TypeInfo *> typesOfKind(TypeKind kind) const;

private:
    struct Entry
    {
        const TypeInfo *info;
        XmlTypeName xmlType;
    };
    void add(const TypeInfo &info, const QString &uri, const QString &name);
    QList<Entry> m_entries;
};

/** The process's one registry of remotable types; the XML Schema built-ins are known from the start. */
TRemotableClassRegistry *RemClassRegistry();
