// ConfigurateurZembrel: the registry of invokable interfaces.
// SPDX-License-Identifier: MIT
#pragma once

#include "soap/TypeInfo.h"

#include <QHash>
#include <QString>
#include <QUuid>

/** What is registered for one interface. */
struct RegisteredInterface
{
    const InterfaceInfo *info = nullptr;
    bool registered = false; // RegisterInterface was called, not just a later registration
    QString nameSpace;
    QString encoding;
    QString documentation;
    QString externalName;
    QString defaultSoapAction; // template; %operationName% stands for the operation's name
    // Per operation: internal parameter or result name -> wire name.
    QHash<QString, QHash<QString, QString>> paramRenames;

    /** SOAPAction of an operation, without the surrounding double quotes. */
    QString soapActionOf(const QString &operation) const;
    /** Wire name of a parameter, or of the result under its internal name "return_". */
    QString wireNameOf(const QString &operation, const QString &internalName) const;
};

/** Interfaces known to the runtime; a proxy object provides an interface only once it is registered here. */
class TInvokableClassRegistry
{
public:
    void RegisterInterface(const InterfaceInfo &info, const QString &nameSpace, const QString &encoding,
        const QString &documentation = {}, const QString &externalName = {});
    void UnRegisterInterface(const InterfaceInfo &info);
    void RegisterDefaultSOAPAction(const InterfaceInfo &info, const QString &soapAction);
    void RegisterParamInfo(const InterfaceInfo &info, const QString &methodName, const QString &paramName,
        const QString &externalParamName, const QString &documentation = {}, int flags = 0);

    const RegisteredInterface *find(const QUuid &iid) const;
    const RegisteredInterface *find(const InterfaceInfo &info) const { return find(info.iid); }

private:
    RegisteredInterface *entry(const InterfaceInfo &info);
    QHash<QUuid, RegisteredInterface> m_interfaces;
};

/** The process's one registry of invokable interfaces. */
TInvokableClassRegistry *InvRegistry();
