// ConfigurateurZembrel local platform: an HTTP server on 127.0.0.1 that speaks the Quorvane SOAP contract and
// serves the configurator page: the service, its SOAP endpoint and its site behind one address.
// SPDX-License-Identifier: MIT
#pragma once

#include "simulator/PlatformAccounts.h"
#include "simulator/PlatformQuote.h"
#include "simulator/PlatformScenario.h"
#include "simulator/PlatformService.h"
#include "simulator/RecordedCall.h"
#include "simulator/SoapEndpoint.h"
#include "simulator/SoapOperations.h"

#include <QtCore/QObject>
#include <QtCore/QStringList>
#include <QtCore/QUrl>

#include <chrono>
#include <memory>
#include <optional>

// Typical use in a test:
//   QuorvanePlatform platform;
//   platform.setScenario(QuorvanePlatform::Scenario::ReferenceVide);
//   QVERIFY(platform.listen() != 0);
//   ... point the client at platform.endpointUrl(), then look at platform.calls().
// The platform lives in the thread that created it; calls() and clearCalls() may be used from any thread.
class QuorvanePlatform : public QObject
{
    Q_OBJECT

public:
    // Lent delays every answer of the SOAP endpoint by answerDelay(); GrosXml grows the quote to largeXmlSize().
    using Scenario = PlatformScenario::Scenario;

    static constexpr qsizetype MaximumRequestBytes = SoapEndpoint::MaximumRequestBytes;
    static constexpr int LoginRefusedCode = SoapOperations::LoginRefusedCode;
    static constexpr int UnknownSessionCode = SoapOperations::UnknownSessionCode;
    static constexpr std::chrono::milliseconds DefaultAnswerDelay {2000};
    static constexpr qint64 DefaultLargeXmlSize = PlatformService::DefaultLargeXmlSize;

    static std::optional<Scenario> scenarioFromName(const QString &name);
    static QString scenarioName(Scenario scenario);
    static QStringList scenarioNames();

    explicit QuorvanePlatform(QObject *parent = nullptr);
    ~QuorvanePlatform() override;

    // Listens on 127.0.0.1 only; port 0 picks a free port. Returns the port, or 0 when it cannot listen.
    quint16 listen(quint16 port = 0);
    quint16 port() const;
    QUrl baseUrl() const;
    QUrl endpointUrl() const;
    QUrl wsdlUrl() const;
    QString wsdl() const;

    void setScenario(Scenario scenario);
    Scenario scenario() const;
    void setAnswerDelay(std::chrono::milliseconds delay);
    std::chrono::milliseconds answerDelay() const;
    void setLargeXmlSize(qint64 bytes);
    qint64 largeXmlSize() const;

    // The demo account (DEMO / demo / demo) is the only one until these are used.
    void setAccounts(const QList<PlatformAccount> &accounts);
    void addAccount(const QString &compte, const QString &identifiant, const QString &motDePasse);
    QList<PlatformAccount> accounts() const;
    bool loadAccounts(const QString &path, QString *error);
    bool usesDemoAccount() const;

    // The journal: every call the endpoint could read, in the order received, faults included. Requests that
    // could not be read as a call of a known operation are counted in rejectedRequestCount() only.
    QList<RecordedCall> calls() const;
    QStringList callOperations() const;
    void clearCalls();
    int rejectedRequestCount() const;

    // What the platform holds, for checks that look past the wire.
    int sessionCount() const;
    std::optional<PlatformQuote> quoteByReference(const QString &reference) const;
    std::optional<PlatformQuote> currentQuote(const QString &session) const;

Q_SIGNALS:
    void callRecorded(const RecordedCall &call);
    void configurationSaved(const QString &session, const QString &quoteReference);

private:
    class Private;
    std::unique_ptr<Private> d;
};
