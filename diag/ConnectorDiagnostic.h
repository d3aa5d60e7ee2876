// ConfigurateurZembrel diagnostics: the steps of a session start, run with the connector's own logic and no window.
// SPDX-License-Identifier: MIT
#pragma once

#include "diag/DiagnosticReport.h"

#include <QString>

class QTextStream;

class ConnectorDiagnostic
{
public:
    explicit ConnectorDiagnostic(QTextStream &out, ReportFormat format = ReportFormat::Lines);

    // Reads the configuration at `configPath` as the connector does, then checks the service steps that a
    // session start makes: in create mode the login only, unless `complete` asks for the whole create sequence and
    // a retrieval on a test document. Returns the exit status.
    int run(const QString &configPath, bool complete = false);

private:
    DiagnosticReport m_report;
};
