// ConfigurateurZembrel: run-time descriptions of the types, records and interfaces that travel over SOAP.
// SPDX-License-Identifier: MIT
#pragma once

#include <QList>
#include <QString>
#include <QStringList>
#include <QUuid>
#include <QVariant>

#include <functional>
#include <type_traits>

class THTTPRIO;
class InterfaceStub;

#include <memory>

enum class TypeKind {
    String,
    Boolean,
    Integer,
    Enumeration,
    Class, // a TRemotable record
    Fault, // an ERemotableException class
    DynArray,
};

/** Member-option bit that marks an optional element. */
inline constexpr int MemberOptionOptional = 1;

struct TypeInfo;

/**
 * One member of a record or fault class, in declaration order.
 * The accessors take a pointer to the most-derived object that the owning TypeInfo describes.
 * Values travel as QVariant: QString for strings, int for enumeration ordinals and integers.
 */
struct MemberInfo
{
    QString name;
    const TypeInfo *type = nullptr;
    std::function<QVariant(const void *object)> read;
    std::function<void(void *object, const QVariant &value)> write;
    std::function<bool(const void *object)> stored;
    int options = 0;
};

/** Run-time description of one type. */
struct TypeInfo
{
    TypeKind kind = TypeKind::String;
    QString name;
    QStringList enumNames; // Enumeration: the names by ordinal
    const TypeInfo *element = nullptr; // DynArray: the element type
    QList<MemberInfo> members; // Class, Fault
    std::function<void *()> create; // Class, Fault: a new default object, owned by the caller
    std::function<void(void *object)> destroy; // Class, Fault
    // Fault: sets the exception's message and SOAP faultcode and faultactor.
    std::function<void(void *object, const QString &message, const QString &code, const QString &actor)> initFault;
    std::function<void(const void *object)> raise; // Fault: throws a copy of the object
};

/** The description of T; the runtime gives those of QString, bool and qint32, each message type its own. */
template <class T> const TypeInfo &typeInfoOf();

template <> const TypeInfo &typeInfoOf<QString>();
template <> const TypeInfo &typeInfoOf<bool>();
template <> const TypeInfo &typeInfoOf<qint32>();

struct ParamInfo
{
    QString name;
    const TypeInfo *type = nullptr;
    bool isConst = true;
};

struct OperationInfo
{
    QString name;
    QList<ParamInfo> params;
    const TypeInfo *result = nullptr;
};

/** What an invokable interface publishes about itself at run time. */
struct InterfaceInfo
{
    QString name;
    QUuid iid;
    QList<OperationInfo> operations;
    // Makes the object that implements the interface on top of a proxy object; the proxy keeps it.
    std::function<std::unique_ptr<InterfaceStub>(THTTPRIO &rio)> createStub;

    int indexOf(const QString &operation) const;
};

/** Argument and result values of a call: QString, bool, int, void* (a record), QStringList, QList<void*>. */
namespace SoapValues {
QVariant record(const void *object);
void *toRecord(const QVariant &value);
QVariant recordList(const QList<void *> &objects);
QList<void *> toRecordList(const QVariant &value);
} // namespace SoapValues

/** Builders of member tables from pointers to members, so that a record's table is a list of one-liners. */
namespace Members {

template <class R> MemberInfo requiredString(const QString &name, QString R::*field)
{
    MemberInfo m;
    m.name = name;
    m.type = &typeInfoOf<QString>();
    m.read = [field](const void *o) { return QVariant(static_cast<const R *>(o)->*field); };
    m.write = [field](void *o, const QVariant &v) { static_cast<R *>(o)->*field = v.toString(); };
    m.stored = [](const void *) { return true; };
    return m;
}

template <class R> MemberInfo requiredInteger(const QString &name, qint32 R::*field)
{
    MemberInfo m;
    m.name = name;
    m.type = &typeInfoOf<qint32>();
    m.read = [field](const void *o) { return QVariant(static_cast<const R *>(o)->*field); };
    m.write = [field](void *o, const QVariant &v) { static_cast<R *>(o)->*field = v.toInt(); };
    m.stored = [](const void *) { return true; };
    return m;
}

template <class R, class V, class Setter>
MemberInfo optional(const QString &name, const TypeInfo &type, V R::*field, bool R::*flag, Setter setter)
{
    MemberInfo m;
    m.name = name;
    m.type = &type;
    m.read = [field](const void *o) {
        if constexpr (std::is_enum_v<V>)
            return QVariant(static_cast<int>(static_cast<const R *>(o)->*field));
        else
            return QVariant(static_cast<const R *>(o)->*field);
    };
    m.write = [setter](void *o, const QVariant &v) {
        if constexpr (std::is_enum_v<V>)
            (static_cast<R *>(o)->*setter)(static_cast<V>(v.toInt()));
        else
            (static_cast<R *>(o)->*setter)(v.value<V>());
    };
    m.stored = [flag](const void *o) { return static_cast<const R *>(o)->*flag; };
    m.options = MemberOptionOptional;
    return m;
}

} // namespace Members

/** The class part of a record's TypeInfo: creation and destruction of R. */
template <class R> TypeInfo classTypeInfo(const QString &name, TypeKind kind, QList<MemberInfo> members)
{
    TypeInfo t;
    t.kind = kind;
    t.name = name;
    t.members = std::move(members);
    t.create = [] { return static_cast<void *>(new R()); };
    t.destroy = [](void *o) { delete static_cast<R *>(o); };
    return t;
}
