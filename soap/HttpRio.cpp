// ConfigurateurZembrel: the HTTP proxy object that carries calls on registered interfaces.
// SPDX-License-Identifier: MIT
#include "soap/HttpRio.h"

#include "soap/InvRegistry.h"
#include "soap/InvokableStub.h"
#include "soap/SoapErrors.h"
#include "soap/internal/AnswerReader.h"
#include "soap/internal/Envelope.h"
#include "soap/internal/HttpTransport.h"
#include "soap/internal/SoapTreeBuilder.h"
#include "soap/internal/WsdlLocator.h"

using namespace Qt::Literals::StringLiterals;

namespace {
// No byte for this long and the exchange is given up, so that a stalled service never leaves the user stuck.
constexpr std::chrono::milliseconds DefaultIdleTimeout = std::chrono::seconds(120);
// Changed without a lock, so the count relies on proxy objects being created and destroyed on one
// thread.
int liveInstances = 0;
} // namespace

THTTPRIO::THTTPRIO(QObject *owner)
    : QObject(owner)
    , m_idleTimeout(DefaultIdleTimeout)
{
    ++liveInstances;
}

THTTPRIO::~THTTPRIO()
{
    --liveInstances;
}

int THTTPRIO::instanceCount()
{
    return liveInstances;
}

// The object starts with a count of 0 and no parent, so the caller must take a reference: it is
// the return to 0 in Release() that destroys it.
THTTPRIO *THTTPRIO::createOwnedByReferences()
{
    auto *rio = new THTTPRIO(nullptr);
    rio->m_ownedByReferences = true;
    return rio;
}

// Has no effect on calls while a WSDL location is set, since endpoint() then ignores this URL. No
// cached address depends on it, hence nothing to clear.
void THTTPRIO::SetURL(const QString &url)
{
    m_url = url;
}

// The address found earlier came from the old location; clearing it makes the next call read the
// WSDL again. The service and port setters do the same because they select the address within it.
void THTTPRIO::SetWSDLLocation(const QString &location)
{
    m_wsdlLocation = location;
    m_wsdlEndpoint.clear();
}

void THTTPRIO::SetService(const QString &service)
{
    m_service = service;
    m_wsdlEndpoint.clear();
}

void THTTPRIO::SetPortValue(const QString &port)
{
    m_port = port;
    m_wsdlEndpoint.clear();
}

InterfaceRef<IInvokable> THTTPRIO::QueryInterface(const QUuid &iid)
{
    const RegisteredInterface *registered = InvRegistry()->find(iid);
    if (!registered || !registered->info->createStub)
        return {};
    // operator[] adds an empty entry on the first query, filled just below. Later queries for the
    // same identifier get the same stub, which the map owns for as long as the proxy lives.
    auto &stub = m_stubs[iid];
    if (!stub)
        stub = registered->info->createStub(*this);
    return InterfaceRef<IInvokable>(stub->invokable());
}

void THTTPRIO::AddRef()
{
    ++m_refCount;
}

void THTTPRIO::Release()
{
    // Without the flag a count of 0 changes nothing, and the object can be referenced again. The
    // deletion comes last because no member may be touched after it.
    if (--m_refCount == 0 && m_ownedByReferences)
        delete this;
}

THTTPRIO *THTTPRIO::behind(IInvokable *invokable)
{
    auto *stub = dynamic_cast<InterfaceStub *>(invokable);
    return stub ? &stub->proxyObject() : nullptr;
}

void THTTPRIO::setIdleTimeout(std::chrono::milliseconds timeout)
{
    m_idleTimeout = timeout;
}

// Kept here as well as passed on, because the transport does not exist before the first exchange;
// transport() applies the stored value when it creates it.
void THTTPRIO::setTotalTimeout(std::chrono::milliseconds timeout)
{
    m_totalTimeout = timeout;
    if (m_transport)
        m_transport->setTotalTimeout(timeout);
}

std::chrono::milliseconds THTTPRIO::totalTimeout() const
{
    if (m_transport)
        return m_transport->totalTimeout();
    return m_totalTimeout.value_or(HttpTransport::DefaultTotalTimeout);
}

std::chrono::milliseconds THTTPRIO::freshConnectionAfter() const
{
    if (m_transport)
        return m_transport->freshConnectionAfter();
    return m_freshConnectionAfter.value_or(HttpTransport::DefaultFreshConnectionAfter);
}

void THTTPRIO::setFreshConnectionAfter(std::chrono::milliseconds idle)
{
    m_freshConnectionAfter = idle;
    if (m_transport)
        m_transport->setFreshConnectionAfter(idle);
}

HttpTransport &THTTPRIO::transport()
{
    if (!m_transport) {
        m_transport = std::make_unique<HttpTransport>();
        // An unset limit is not passed on, which leaves the transport its own default.
        if (m_totalTimeout)
            m_transport->setTotalTimeout(*m_totalTimeout);
        if (m_freshConnectionAfter)
            m_transport->setFreshConnectionAfter(*m_freshConnectionAfter);
    }
    return *m_transport;
}

QUrl THTTPRIO::endpoint(const RegisteredInterface &)
{
    if (m_wsdlLocation.isEmpty())
        return QUrl(m_url);
    // One download serves the following calls. If it throws, the address stays empty and the next
    // call tries again.
    if (m_wsdlEndpoint.isEmpty()) {
        const QByteArray wsdl = transport().get(QUrl(m_wsdlLocation), m_idleTimeout);
        m_wsdlEndpoint = WsdlLocator::soapAddress(wsdl, m_wsdlLocation, m_service, m_port);
    }
    return QUrl(m_wsdlEndpoint);
}

QVariant THTTPRIO::invoke(const InterfaceInfo &iface, int operation, const QVariantList &args)
{
    const RegisteredInterface *registered = InvRegistry()->find(iface.iid);
    if (!registered)
        throw SoapError(SoapErrors::notRegistered(iface.name));
    const OperationInfo &op = iface.operations.at(operation);
    // The envelope is complete before endpoint() may go to the network for the WSDL, so an
    // exception while writing it costs no exchange.
    const QByteArray request = Envelope::writeRequest(*registered, op, args);
    const QUrl target = endpoint(*registered);
    // The answer is read as it arrives: its body is never held whole.
    SoapTreeBuilder tree;
    // SOAP 1.1 wants the SOAPAction value between quotes: an action urn:a is sent as "urn:a".
    // post() fills `tree` while it waits, so finish() may be called only after it has returned; if
    // it throws, the partial tree is dropped with this frame.
    const HttpAnswer answer
        = transport().post(target, u"\""_s + registered->soapActionOf(op.name) + u"\""_s, request, m_idleTimeout, tree);
    return AnswerReader::readResult(answer, tree.finish(), *registered, op);
}
