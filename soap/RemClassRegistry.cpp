// ConfigurateurZembrel: the registry of remotable types and their XML type names.
// SPDX-License-Identifier: MIT
#include "soap/RemClassRegistry.h"

#include "soap/internal/SoapNames.h"

using namespace Qt::Literals::StringLiterals;

// Maps type descriptions to XML names and back by scanning one list kept in registration order.
// Types are matched by the address of their TypeInfo, so a type must be described by the same
// object each time; both public registration methods end in add. The constructor seeds three
// built-ins, which a later registration can rename.
TRemotableClassRegistry::TRemotableClassRegistry()
{
    add(typeInfoOf<QString>(), SoapNames::xsd(), u"string"_s);
    add(typeInfoOf<bool>(), SoapNames::xsd(), u"boolean"_s);
    add(typeInfoOf<qint32>(), SoapNames::xsd(), u"int"_s);
}

void TRemotableClassRegistry::add(const TypeInfo &info, const QString &uri, const QString &name)
{
    for (Entry &e : m_entries) {
        if (e.info == &info) {
            // Replacing the name in place keeps one entry per type and its position in
            // typesOfKind.
            e.xmlType = {uri, name};
            return;
        }
    }
    m_entries.append({&info, {uri, name}});
}

void TRemotableClassRegistry::RegisterXSInfo(
    const TypeInfo &info, const QString &uri, const QString &name, const QString &)
{
    add(info, uri, name);
}

void TRemotableClassRegistry::RegisterXSClass(
    const TypeInfo &info, const QString &uri, const QString &name, const QString &, bool, MultiRefOption)
{
    add(info, uri, name);
}

std::optional<XmlTypeName> TRemotableClassRegistry::xmlTypeOf(const TypeInfo &info) const
{
    for (const Entry &e : m_entries) {
        if (e.info == &info)
            return e.xmlType;
    }
    return std::nullopt;
}

const TypeInfo *TRemotableClassRegistry::typeOf(const XmlTypeName &xmlType) const
{
    for (const Entry &e : m_entries) {
        // Several types may share an XML name; the one registered first wins.
        if (e.xmlType == xmlType)
            return e.info;
    }
    return nullptr;
}

QList<const TypeInfo *> TRemotableClassRegistry::typesOfKind(TypeKind kind) const
{
    QList<const TypeInfo *> types;
    for (const Entry &e : m_entries) {
        if (e.info->kind == kind)
            types.append(e.info);
    }
    return types;
}

TRemotableClassRegistry *RemClassRegistry()
{
    // Built on the first call, so registrations made during static initialisation find it ready.
    static TRemotableClassRegistry registry;
    return &registry;
}
