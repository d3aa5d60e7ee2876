// ConfigurateurZembrel diagnostics: the service calls of a session start and of a retrieval, one step each, as the
// connector makes them.
// SPDX-License-Identifier: MIT
#pragma once

#include "connector/ProxyFactory.h"
#include "diag/DiagnosticReport.h"

#include <QString>
#include <QUrl>

#include <functional>

struct SessionValues
{
    QString compte;
    QString identifiant;
    QString motDePasse;
    QString refProd;
    QString refFourn;
    QString devisRef;
    QString devisId;
};

class SessionSteps
{
public:
    // `endpoint`: the address the proxy posts to, for what is looked into when a call fails.
    SessionSteps(DiagnosticReport &report, NS_quorvane_plinthor::QuorvanePortType &service, const QUrl &endpoint,
        const SessionValues &values);

    // Each is false at the first step that fails; failure() then says why in one sentence.
    bool logIn();
    // The quote of Update/DevisRef reopened, then the configurator page.
    bool reopen();
    // The dialog's whole create sequence on a new document, then a retrieval: what a user who saves at once gets.
    bool createAndRetrieve();

    const QString &failure() const { return m_failure; }
    // The reference under which the create sequence saved its test document.
    const QString &savedReference() const { return m_savedReference; }

private:
    // One call as a step: its time, OK or ÉCHEC, and on an error its kind and what the network says of it. `step`
    // returns the step's detail, or raises StepRefused for an answer the connector cannot go on with.
    bool call(const QString &label, const std::function<QString()> &step);
    bool configuratorPage();

    DiagnosticReport &m_report;
    NS_quorvane_plinthor::QuorvanePortType &m_service;
    QUrl m_endpoint;
    SessionValues m_values;
    UnicodeString m_session;
    QString m_failure; // the reason of the last failed call
    QString m_savedReference;
};
