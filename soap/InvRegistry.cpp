// ConfigurateurZembrel: the registry of invokable interfaces.
// SPDX-License-Identifier: MIT
#include "soap/InvRegistry.h"

using namespace Qt::Literals::StringLiterals;

// Keeps one record per interface, keyed by iid, and derives from it the SOAPAction and the wire
// names that a call needs. Registrations may come in any order, since those that store something
// go through entry, which creates a missing record; find hides a record until RegisterInterface
// has marked it.
QString RegisteredInterface::soapActionOf(const QString &operation) const
{
    QString action = defaultSoapAction;
    // replace edits the string in place, so it works on a copy and leaves the template intact:
    // "urn:x#%operationName%" gives "urn:x#Get" for Get.
    return action.replace(u"%operationName%"_s, operation);
}

QString RegisteredInterface::wireNameOf(const QString &operation, const QString &internalName) const
{
    const auto renames = paramRenames.constFind(operation);
    if (renames != paramRenames.cend()) {
        const auto wire = renames->constFind(internalName);
        if (wire != renames->cend())
            return *wire;
    }
    return internalName;
}

RegisteredInterface *TInvokableClassRegistry::entry(const InterfaceInfo &info)
{
    // operator[] inserts a blank, unregistered record for a new iid; the returned pointer holds
    // only until the hash next changes.
    RegisteredInterface &e = m_interfaces[info.iid];
    e.info = &info;
    return &e;
}

void TInvokableClassRegistry::RegisterInterface(const InterfaceInfo &info, const QString &nameSpace,
    const QString &encoding, const QString &documentation, const QString &externalName)
{
    RegisteredInterface *e = entry(info);
    e->registered = true;
    e->nameSpace = nameSpace;
    e->encoding = encoding;
    e->documentation = documentation;
    e->externalName = externalName;
}

void TInvokableClassRegistry::UnRegisterInterface(const InterfaceInfo &info)
{
    // Drops the SOAPAction and the renames too, so registering again starts from a blank record.
    m_interfaces.remove(info.iid);
}

void TInvokableClassRegistry::RegisterDefaultSOAPAction(const InterfaceInfo &info, const QString &soapAction)
{
    entry(info)->defaultSoapAction = soapAction;
}

void TInvokableClassRegistry::RegisterParamInfo(const InterfaceInfo &info, const QString &methodName,
    const QString &paramName, const QString &externalParamName, const QString &, int)
{
    // An empty external name leaves an earlier rename in place.
    if (!externalParamName.isEmpty())
        entry(info)->paramRenames[methodName][paramName] = externalParamName;
}

const RegisteredInterface *TInvokableClassRegistry::find(const QUuid &iid) const
{
    const auto it = m_interfaces.constFind(iid);
    // An entry made only by a later registration (a SOAPAction, a rename) does not make the interface known.
    if (it == m_interfaces.cend() || !it->registered)
        return nullptr;
    return &*it;
}

TInvokableClassRegistry *InvRegistry()
{
    static TInvokableClassRegistry registry;
    return &registry;
}
