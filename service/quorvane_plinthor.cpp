// ConfigurateurZembrel: the Quorvane web service: its interface, proxy factory and message types.
// SPDX-License-Identifier: MIT
#include "service/quorvane_plinthor.h"

#include "QuorvaneContract.h"
#include "soap/InvRegistry.h"
#include "soap/InvokableStub.h"
#include "soap/RemClassRegistry.h"

using namespace Qt::Literals::StringLiterals;

namespace NS_quorvane_plinthor {

// Turns calls on QuorvanePortType into SOAP requests and describes the service to the SOAP
// runtime. MakeQuorvaneProxy() points a THTTPRIO at a description or an endpoint and asks it for
// the interface; the stub hands each call to InvokableStub::call() as an operation number with its
// arguments, then converts the answer. Static initialisation runs from the top of this unit to its
// end: these strings first, the registration last.
const UnicodeString DefaultWsdlLocation = QString::fromUtf16(QuorvaneContract::DefaultWsdlLocation);
const UnicodeString DefaultEndpointUrl = QString::fromUtf16(QuorvaneContract::DefaultEndpointUrl);
const UnicodeString DefaultServiceName = QString::fromUtf16(QuorvaneContract::ServiceName);
const UnicodeString DefaultPortName = QString::fromUtf16(QuorvaneContract::PortName);

namespace {

// Numbers the operations in the order of the list in interfaceInfo(), from 0 for
// OpAuthenticatePlinthor to 10 for OpGenerateUrlPdf. An operation added, moved or removed here
// needs the same change there.
enum Operation {
    OpAuthenticatePlinthor,
    OpGetListAssistant,
    OpCreateDocument,
    OpSetInfoClient,
    OpSetInfoDocument,
    OpGetUrlProject,
    OpGetUrlConfigurators,
    OpSave,
    OpOpen,
    OpGetDataConfigurator,
    OpGenerateUrlPdf,
};

// The inherited constructor takes the THTTPRIO that createStub passes. Each method gives its
// arguments in the parameter order declared in interfaceInfo(), and the conversion after call()
// matches the result type declared there.
class QuorvanePortTypeStub final : public InvokableStub<QuorvanePortType>
{
public:
    using InvokableStub::InvokableStub;

    UnicodeString authenticatePlinthor(
        const UnicodeString loginR, const UnicodeString loginU, const UnicodeString passU) override
    {
        return call(OpAuthenticatePlinthor, {loginR, loginU, passU}).toString();
    }
    MyArrayOfAssistantStructType getListAssistant(const UnicodeString session) override
    {
        MyArrayOfAssistantStructType list;
        // The records arrive as untyped pointers and static_cast checks nothing at run time, so
        // the cast relies on the result type declared for getListAssistant in interfaceInfo().
        for (void *record : SoapValues::toRecordList(call(OpGetListAssistant, {session})))
            list.append(static_cast<assistantStruct *>(record));
        return list;
    }
    bool createDocument(const UnicodeString session) override { return call(OpCreateDocument, {session}).toBool(); }
    bool setInfoClient(const UnicodeString session, const infoClientStruct *data) override
    {
        return call(OpSetInfoClient, {session, SoapValues::record(data)}).toBool();
    }
    bool setInfoDocument(const UnicodeString session, const infoDocumentStruct *data) override
    {
        return call(OpSetInfoDocument, {session, SoapValues::record(data)}).toBool();
    }
    UnicodeString getUrlProject(const UnicodeString session, const getUrlProjectStruct *data) override
    {
        return call(OpGetUrlProject, {session, SoapValues::record(data)}).toString();
    }
    UnicodeString getUrlConfigurators(const UnicodeString session, const getUrlConfiguratorsStruct *data) override
    {
        return call(OpGetUrlConfigurators, {session, SoapValues::record(data)}).toString();
    }
    UnicodeString save(const UnicodeString session) override { return call(OpSave, {session}).toString(); }
    bool open(const UnicodeString session, const UnicodeString refQuorvane) override
    {
        return call(OpOpen, {session, refQuorvane}).toBool();
    }
    UnicodeString getDataConfigurator(const UnicodeString session, const UnicodeString refQuorvane) override
    {
        return call(OpGetDataConfigurator, {session, refQuorvane}).toString();
    }
    TStringDynArray generateUrlPdf(const UnicodeString session, const UnicodeString refQuorvane) override
    {
        return call(OpGenerateUrlPdf, {session, refQuorvane}).toStringList();
    }
};

// Keeps the address of `type`, not a copy, so the TypeInfo must outlive the InterfaceInfo built
// from it.
ParamInfo param(const QString &name, const TypeInfo &type)
{
    return ParamInfo {name, &type, true};
}

} // namespace

const QUuid &QuorvanePortType::iid()
{
    static const QUuid id = QUuid::fromString(u"{665A8F0B-04F8-A5A9-12E6-95F62A49E3EB}");
    return id;
}

const InterfaceInfo &QuorvanePortType::interfaceInfo()
{
    // Built once, on the first call, so the start-up registration at the end of this unit can use
    // it before main(). Later calls return the same object.
    static const InterfaceInfo info = [] {
        const TypeInfo &text = typeInfoOf<QString>();
        const TypeInfo &boolean = typeInfoOf<bool>();
        const ParamInfo session = param(u"session"_s, text);
        const ParamInfo refQuorvane = param(u"refQuorvane"_s, text);
        InterfaceInfo i;
        i.name = u"QuorvanePortType"_s;
        i.iid = iid();
        // An entry holds the name, the parameters in order and the result type. Counting from 0,
        // entry 8 is `open`, with session and refQuorvane and a bool result, and pairs with
        // OpOpen.
        i.operations = {
            {u"authenticatePlinthor"_s, {param(u"loginR"_s, text), param(u"loginU"_s, text), param(u"passU"_s, text)},
                &text},
            {u"getListAssistant"_s, {session}, &typeInfoOf<MyArrayOfAssistantStructType>()},
            {u"createDocument"_s, {session}, &boolean},
            {u"setInfoClient"_s, {session, param(u"data"_s, typeInfoOf<infoClientStruct>())}, &boolean},
            {u"setInfoDocument"_s, {session, param(u"data"_s, typeInfoOf<infoDocumentStruct>())}, &boolean},
            {u"getUrlProject"_s, {session, param(u"data"_s, typeInfoOf<getUrlProjectStruct>())}, &text},
            {u"getUrlConfigurators"_s, {session, param(u"data"_s, typeInfoOf<getUrlConfiguratorsStruct>())}, &text},
            {u"save"_s, {session}, &text},
            {u"open"_s, {session, refQuorvane}, &boolean},
            {u"getDataConfigurator"_s, {session, refQuorvane}, &text},
            {u"generateUrlPdf"_s, {session, refQuorvane}, &typeInfoOf<TStringDynArray>()},
        };
        // Lets the holder of this description make a stub without knowing its class, which is
        // local to this unit.
        i.createStub = [](THTTPRIO &rio) -> std::unique_ptr<InterfaceStub> {
            return std::make_unique<QuorvanePortTypeStub>(rio);
        };
        return i;
    }();
    return info;
}

_di_QuorvanePortType MakeQuorvaneProxy(bool fromWsdl, const UnicodeString address, THTTPRIO *proxyObject)
{
    // An address from the caller wins in both modes. With an empty one, fromWsdl false ends in
    // SetURL(DefaultEndpointUrl) and true in SetWSDLLocation(DefaultWsdlLocation).
    UnicodeString target = address;
    if (target.isEmpty())
        target = fromWsdl ? DefaultWsdlLocation : DefaultEndpointUrl;
    THTTPRIO *rio = proxyObject ? proxyObject : THTTPRIO::createOwnedByReferences();
    if (fromWsdl) {
        // A description can list several services and ports, so the location alone is not enough:
        // the two names select the one to use.
        rio->SetWSDLLocation(target);
        rio->SetService(DefaultServiceName);
        rio->SetPortValue(DefaultPortName);
    } else {
        rio->SetURL(target);
    }
    // The cast yields null when the returned object is not a QuorvanePortType, which leaves
    // `service` empty. `service` is built while the temporary from QueryInterface() still exists.
    _di_QuorvanePortType service(dynamic_cast<QuorvanePortType *>(rio->QueryInterface(QuorvanePortType::iid()).get()));
    // Without a reference nothing would ever release an object made here.
    if (!service && !proxyObject)
        delete rio;
    return service;
}

void RegisterQuorvaneTypes()
{
    const QString typeNamespace = QString::fromUtf16(QuorvaneContract::TypeNamespace);
    const InterfaceInfo &port = QuorvanePortType::interfaceInfo();
    TInvokableClassRegistry *inv = InvRegistry();
    TRemotableClassRegistry *rem = RemClassRegistry();

    // The interface goes in before the SOAP action and the parameter names that refer to it.
    inv->RegisterInterface(port, QString::fromUtf16(QuorvaneContract::InterfaceNamespace), u"UTF-8"_s, u""_s, u""_s);
    inv->RegisterDefaultSOAPAction(port, u"urn:xmethods-delayed-quotes#%operationName%"_s);
    // `return` is a C++ keyword, so the result is called return_ on the C++ side and return
    // outside it. These four entries cover the operations with a bool result.
    inv->RegisterParamInfo(port, u"createDocument"_s, u"return_"_s, u"return"_s, u""_s, 0);
    inv->RegisterParamInfo(port, u"setInfoClient"_s, u"return_"_s, u"return"_s, u""_s, 0);
    inv->RegisterParamInfo(port, u"setInfoDocument"_s, u"return_"_s, u"return"_s, u""_s, 0);
    inv->RegisterParamInfo(port, u"open"_s, u"return_"_s, u"return"_s, u""_s, 0);
    // The enum and the two lists go through RegisterXSInfo(), the classes through
    // RegisterXSClass(). The registered name may differ from the C++ one: TStringDynArray is
    // entered as arrayOfString.
    rem->RegisterXSInfo(typeInfoOf<typeDocChoice>(), typeNamespace, u"typeDocChoice"_s);
    rem->RegisterXSInfo(typeInfoOf<MyArrayOfAssistantStructType>(), typeNamespace, u"MyArrayOfAssistantStructType"_s);
    rem->RegisterXSClass(typeInfoOf<infoDocumentStruct>(), typeNamespace, u"infoDocumentStruct"_s);
    rem->RegisterXSClass(typeInfoOf<infoClientStruct>(), typeNamespace, u"infoClientStruct"_s);
    rem->RegisterXSClass(typeInfoOf<getUrlProjectStruct>(), typeNamespace, u"getUrlProjectStruct"_s);
    rem->RegisterXSClass(typeInfoOf<getUrlConfiguratorsStruct>(), typeNamespace, u"getUrlConfiguratorsStruct"_s);
    rem->RegisterXSClass(typeInfoOf<assistantStruct>(), typeNamespace, u"assistantStruct"_s);
    rem->RegisterXSClass(typeInfoOf<FailureType>(), typeNamespace, u"FailureType"_s);
    rem->RegisterXSInfo(typeInfoOf<TStringDynArray>(), typeNamespace, u"arrayOfString"_s);
}

namespace {
// Start-up of the unit: the registrations are in place before main() runs and before any proxy exists.
// It lives beside the factory so that every program that can build a proxy links it.
const bool registeredAtStartUp = (RegisterQuorvaneTypes(), true);
} // namespace

} // namespace NS_quorvane_plinthor
