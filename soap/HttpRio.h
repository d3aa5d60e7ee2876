// ConfigurateurZembrel: the HTTP proxy object that carries calls on registered interfaces.
// SPDX-License-Identifier: MIT
#pragma once

#include "soap/InterfaceRef.h"
#include "soap/TypeInfo.h"

#include <QHash>
#include <QObject>
#include <QString>
#include <QUrl>
#include <QUuid>
#include <QVariant>

#include <chrono>
#include <map>
#include <memory>
#include <optional>

class HttpTransport;
class InterfaceStub;
struct RegisteredInterface;

/**
 * Proxy object: provides every registered interface and turns each call into one SOAP request by HTTP POST.
 *
 * Lifetime: an object made by createOwnedByReferences() is destroyed with the last interface reference to
 * it; any other object belongs to whoever made it (its QObject parent or its creator), and interface
 * references do not destroy it.
 */
class THTTPRIO : public QObject
{
    Q_OBJECT
public:
    explicit THTTPRIO(QObject *owner = nullptr);
    ~THTTPRIO() override;

    /** A proxy object that goes with its last interface reference. */
    static THTTPRIO *createOwnedByReferences();

    void SetURL(const QString &url);
    void SetWSDLLocation(const QString &location);
    void SetService(const QString &service);
    void SetPortValue(const QString &port);

    QString URL() const { return m_url; }
    QString WSDLLocation() const { return m_wsdlLocation; }
    QString Service() const { return m_service; }
    QString Port() const { return m_port; }

    /** The interface under its identifier, or an empty reference when it is not registered. */
    InterfaceRef<IInvokable> QueryInterface(const QUuid &iid);

    void AddRef();
    void Release();
    int referenceCount() const { return m_refCount; }
    /** Proxy objects alive in the process, for diagnostics and lifetime checks. */
    static int instanceCount();
    bool ownedByReferences() const { return m_ownedByReferences; }

    /** The proxy object behind an interface that one provides, or null for an interface of another kind. */
    static THTTPRIO *behind(IInvokable *invokable);

    /** Idle limit of an exchange (2 minutes unless set): a call during which no byte arrives for this long fails. */
    void setIdleTimeout(std::chrono::milliseconds timeout);
    std::chrono::milliseconds idleTimeout() const { return m_idleTimeout; }
    /** Total limit of an exchange (10 minutes unless set): a call still running then fails, bytes coming or not. */
    void setTotalTimeout(std::chrono::milliseconds timeout);
    /** The total limit in force: the transport's once it exists, else the one it will get. */
    std::chrono::milliseconds totalTimeout() const;
    /** After this long without a call (2 seconds unless set), the next one starts on a new connection. */
    void setFreshConnectionAfter(std::chrono::milliseconds idle);
    /** The pause in force after which a call starts on a new connection, as for totalTimeout(). */
    std::chrono::milliseconds freshConnectionAfter() const;

    /** Sends one operation and waits for its answer; raises the fault or transport error instead of returning. */
    QVariant invoke(const InterfaceInfo &iface, int operation, const QVariantList &args);

private:
    QUrl endpoint(const RegisteredInterface &iface);
    HttpTransport &transport();

    QString m_url;
    QString m_wsdlLocation;
    QString m_service;
    QString m_port;
    QString m_wsdlEndpoint; // found in the WSDL at the first call
    int m_refCount = 0;
    bool m_ownedByReferences = false;
    std::chrono::milliseconds m_idleTimeout;
    std::optional<std::chrono::milliseconds> m_totalTimeout;
    std::optional<std::chrono::milliseconds> m_freshConnectionAfter;
    std::map<QUuid, std::unique_ptr<InterfaceStub>> m_stubs;
    std::unique_ptr<HttpTransport> m_transport;
};
