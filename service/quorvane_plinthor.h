// ConfigurateurZembrel: the Quorvane web service: its interface, proxy factory and message types.
// SPDX-License-Identifier: MIT
#pragma once

#include "platform/core/TextForms.h"
#include "service/QuorvaneTypes.h"
#include "soap/HttpRio.h"
#include "soap/InterfaceRef.h"

#include <QUuid>

namespace NS_quorvane_plinthor {

/** The platform's web service; every call is one SOAP request and blocks until its answer. */
class QuorvanePortType : public IInvokable
{
public:
    /** {665A8F0B-04F8-A5A9-12E6-95F62A49E3EB} */
    static const QUuid &iid();
    /** The operations in interface order, with their parameters and results. */
    static const InterfaceInfo &interfaceInfo();

    virtual UnicodeString authenticatePlinthor(
        const UnicodeString loginR, const UnicodeString loginU, const UnicodeString passU)
        = 0;
    virtual MyArrayOfAssistantStructType getListAssistant(const UnicodeString session) = 0;
    virtual bool createDocument(const UnicodeString session) = 0;
    virtual bool setInfoClient(const UnicodeString session, const infoClientStruct *data) = 0;
    virtual bool setInfoDocument(const UnicodeString session, const infoDocumentStruct *data) = 0;
    virtual UnicodeString getUrlProject(const UnicodeString session, const getUrlProjectStruct *data) = 0;
    virtual UnicodeString getUrlConfigurators(const UnicodeString session, const getUrlConfiguratorsStruct *data) = 0;
    virtual UnicodeString save(const UnicodeString session) = 0;
    virtual bool open(const UnicodeString session, const UnicodeString refQuorvane) = 0;
    virtual UnicodeString getDataConfigurator(const UnicodeString session, const UnicodeString refQuorvane) = 0;
    virtual TStringDynArray generateUrlPdf(const UnicodeString session, const UnicodeString refQuorvane) = 0;

protected:
    ~QuorvanePortType() = default;
};

using _di_QuorvanePortType = InterfaceRef<QuorvanePortType>;

/** Where the service description lives on the platform's application host. */
extern const UnicodeString DefaultWsdlLocation;
/** The service's endpoint on the platform's application host. */
extern const UnicodeString DefaultEndpointUrl;
extern const UnicodeString DefaultServiceName;
extern const UnicodeString DefaultPortName;

/**
 * Builds the proxy. `fromWsdl` true: the endpoint is found through the description at `address`;
 * false: `address` is the endpoint. An empty `address` selects the mode's default. Without `proxyObject`
 * the factory makes one, which goes with the last reference; one given by the caller stays the caller's.
 * Returns an empty reference when the proxy does not provide the interface.
 */
_di_QuorvanePortType MakeQuorvaneProxy(
    bool fromWsdl = false, const UnicodeString address = UnicodeString(), THTTPRIO *proxyObject = nullptr);

/** Registers the interface and its types with the SOAP runtime; runs once at process start. */
void RegisterQuorvaneTypes();

} // namespace NS_quorvane_plinthor
