// ConfigurateurZembrel: the message types of the Quorvane web service.
// SPDX-License-Identifier: MIT
#include "service/QuorvaneTypes.h"

using namespace Qt::Literals::StringLiterals;
using namespace NS_quorvane_plinthor;
using Members::optional;
using Members::requiredInteger;
using Members::requiredString;

namespace NS_quorvane_plinthor {

// Describes the records, the fault and the arrays exchanged with a web service as TypeInfo
// objects. Each record's memberTable ties a member's name to its field and, for an optional
// member, to a presence flag and a setter as well. The typeInfoOf specialisations wrap these
// tables, build each description once, on the first call, and return a reference that stays valid
// while the program runs. Descriptions build on one another: asking for an array or a record first
// obtains those of its element or member types.
infoClientStruct::infoClientStruct() = default;
infoClientStruct::~infoClientStruct() = default;

// Value and flag change together, here and in the setters below. An empty string marks the member
// as present too, and no setter takes the mark back.
void infoClientStruct::setCivilite(const UnicodeString &value)
{
    m_civilite = value;
    m_civilitePresent = true;
}

void infoClientStruct::setPrenom(const UnicodeString &value)
{
    m_prenom = value;
    m_prenomPresent = true;
}

void infoClientStruct::setAdresse2(const UnicodeString &value)
{
    m_adresse2 = value;
    m_adresse2Present = true;
}

void infoClientStruct::setTel(const UnicodeString &value)
{
    m_tel = value;
    m_telPresent = true;
}

void infoClientStruct::setFax(const UnicodeString &value)
{
    m_fax = value;
    m_faxPresent = true;
}

void infoClientStruct::setMail(const UnicodeString &value)
{
    m_mail = value;
    m_mailPresent = true;
}

void infoClientStruct::setSite(const UnicodeString &value)
{
    m_site = value;
    m_sitePresent = true;
}

// A required member needs one pointer, an optional one three: value, flag and setter, which must
// belong to the same member. The seven optional members here share the same types, so a row that
// mixed two of them would still compile.
QList<MemberInfo> infoClientStruct::memberTable()
{
    using R = infoClientStruct;
    const TypeInfo &text = typeInfoOf<QString>();
    return {
        requiredString(u"codeclient"_s, &R::codeclient),
        requiredString(u"categorie"_s, &R::categorie),
        optional(u"civilite"_s, text, &R::m_civilite, &R::m_civilitePresent, &R::setCivilite),
        requiredString(u"nom"_s, &R::nom),
        optional(u"prenom"_s, text, &R::m_prenom, &R::m_prenomPresent, &R::setPrenom),
        requiredString(u"adresse1"_s, &R::adresse1),
        optional(u"adresse2"_s, text, &R::m_adresse2, &R::m_adresse2Present, &R::setAdresse2),
        requiredString(u"cp"_s, &R::cp),
        requiredString(u"ville"_s, &R::ville),
        optional(u"tel"_s, text, &R::m_tel, &R::m_telPresent, &R::setTel),
        optional(u"fax"_s, text, &R::m_fax, &R::m_faxPresent, &R::setFax),
        optional(u"mail"_s, text, &R::m_mail, &R::m_mailPresent, &R::setMail),
        optional(u"site"_s, text, &R::m_site, &R::m_sitePresent, &R::setSite),
    };
}

infoDocumentStruct::infoDocumentStruct() = default;
infoDocumentStruct::~infoDocumentStruct() = default;

// The enumeration has no empty value that could mean "not given", so the flag alone tells an unset
// type from a chosen one.
void infoDocumentStruct::setType(typeDocChoice value)
{
    m_type = value;
    m_typePresent = true;
}

// The type row carries the description of typeDocChoice instead of the text one, so building this
// table also builds that description if it doesn't exist yet.
QList<MemberInfo> infoDocumentStruct::memberTable()
{
    using R = infoDocumentStruct;
    return {
        optional(u"type"_s, typeInfoOf<typeDocChoice>(), &R::m_type, &R::m_typePresent, &R::setType),
        requiredString(u"refDoc"_s, &R::refDoc),
        requiredString(u"refChantier"_s, &R::refChantier),
        requiredString(u"dateCreation"_s, &R::dateCreation),
    };
}

getUrlProjectStruct::getUrlProjectStruct() = default;
getUrlProjectStruct::~getUrlProjectStruct() = default;

void getUrlProjectStruct::setIdPos(const UnicodeString &value)
{
    m_idPos = value;
    m_idPosPresent = true;
}

QList<MemberInfo> getUrlProjectStruct::memberTable()
{
    using R = getUrlProjectStruct;
    return {
        requiredString(u"refProd"_s, &R::refProd),
        requiredString(u"refFourn"_s, &R::refFourn),
        optional(u"idPos"_s, typeInfoOf<QString>(), &R::m_idPos, &R::m_idPosPresent, &R::setIdPos),
    };
}

getUrlConfiguratorsStruct::getUrlConfiguratorsStruct() = default;
getUrlConfiguratorsStruct::~getUrlConfiguratorsStruct() = default;

void getUrlConfiguratorsStruct::setIdPos(const UnicodeString &value)
{
    m_idPos = value;
    m_idPosPresent = true;
}

// The only member is optional, so a record on which nothing was set still lacks nothing required.
QList<MemberInfo> getUrlConfiguratorsStruct::memberTable()
{
    using R = getUrlConfiguratorsStruct;
    return {
        optional(u"idPos"_s, typeInfoOf<QString>(), &R::m_idPos, &R::m_idPosPresent, &R::setIdPos),
    };
}

assistantStruct::assistantStruct() = default;
assistantStruct::~assistantStruct() = default;

QList<MemberInfo> assistantStruct::memberTable()
{
    using R = assistantStruct;
    return {
        requiredString(u"refProd"_s, &R::refProd),
        requiredString(u"libProd"_s, &R::libProd),
        requiredString(u"refFourn"_s, &R::refFourn),
        requiredString(u"libFourn"_s, &R::libFourn),
    };
}

FailureType::FailureType() = default;
FailureType::~FailureType() = default;

// faultcode is an integer member of the record itself. The code that the initFault hook receives
// is text and goes through setFaultCode instead.
QList<MemberInfo> FailureType::memberTable()
{
    using R = FailureType;
    return {
        requiredInteger(u"faultcode"_s, &R::faultcode),
        requiredString(u"faultstring"_s, &R::faultstring),
        requiredString(u"faultdetail"_s, &R::faultdetail),
    };
}

} // namespace NS_quorvane_plinthor

namespace {

// Serves the five plain records. memberTable is static, so no object of R is needed. FailureType
// is put together separately, as it needs the Fault kind and two hooks.
template <class R> TypeInfo recordType(const QString &name)
{
    return classTypeInfo<R>(name, TypeKind::Class, R::memberTable());
}

// Keeps the address of `element`, not a copy, so the element's description must live as long as
// the array's. Pass what typeInfoOf returns, never a local TypeInfo, whose address would dangle.
TypeInfo arrayType(const QString &name, const TypeInfo &element)
{
    TypeInfo t;
    t.kind = TypeKind::DynArray;
    t.name = name;
    t.element = &element;
    return t;
}

} // namespace

template <> const TypeInfo &typeInfoOf<typeDocChoice>()
{
    static const TypeInfo info = [] {
        TypeInfo t;
        t.kind = TypeKind::Enumeration;
        t.name = u"typeDocChoice"_s;
        // Order matters in this list: DEV stands at position 0 and CDE at position 1.
        t.enumNames = {u"DEV"_s, u"CDE"_s};
        return t;
    }();
    return info;
}

template <> const TypeInfo &typeInfoOf<MyArrayOfAssistantStructType>()
{
    static const TypeInfo info = arrayType(u"MyArrayOfAssistantStructType"_s, typeInfoOf<assistantStruct>());
    return info;
}

template <> const TypeInfo &typeInfoOf<infoDocumentStruct>()
{
    // memberTable runs while this static is being initialised. A table that asked for its own
    // record's typeInfoOf would enter the same initialisation again, which C++ leaves undefined;
    // this holds for the other records too.
    static const TypeInfo info = recordType<infoDocumentStruct>(u"infoDocumentStruct"_s);
    return info;
}

template <> const TypeInfo &typeInfoOf<infoClientStruct>()
{
    static const TypeInfo info = recordType<infoClientStruct>(u"infoClientStruct"_s);
    return info;
}

template <> const TypeInfo &typeInfoOf<getUrlProjectStruct>()
{
    static const TypeInfo info = recordType<getUrlProjectStruct>(u"getUrlProjectStruct"_s);
    return info;
}

template <> const TypeInfo &typeInfoOf<getUrlConfiguratorsStruct>()
{
    static const TypeInfo info = recordType<getUrlConfiguratorsStruct>(u"getUrlConfiguratorsStruct"_s);
    return info;
}

template <> const TypeInfo &typeInfoOf<assistantStruct>()
{
    static const TypeInfo info = recordType<assistantStruct>(u"assistantStruct"_s);
    return info;
}

template <> const TypeInfo &typeInfoOf<FailureType>()
{
    static const TypeInfo info = [] {
        TypeInfo t = classTypeInfo<FailureType>(u"FailureType"_s, TypeKind::Fault, FailureType::memberTable());
        // The cast from void* is unchecked: `o` must point to a FailureType object. The three
        // texts go in as message, code and actor, and since all are strings, a swapped pair would
        // compile.
        t.initFault = [](void *o, const QString &message, const QString &code, const QString &actor) {
            auto *fault = static_cast<FailureType *>(o);
            fault->setMessage(message);
            fault->setFaultCode(code);
            fault->setFaultActor(actor);
        };
        // Throws a copy with the static type FailureType, so a handler for that type catches it,
        // and the object behind `o` stays with its holder.
        t.raise = [](const void *o) { throw *static_cast<const FailureType *>(o); };
        return t;
    }();
    return info;
}

template <> const TypeInfo &typeInfoOf<TStringDynArray>()
{
    static const TypeInfo info = arrayType(u"TStringDynArray"_s, typeInfoOf<QString>());
    return info;
}
