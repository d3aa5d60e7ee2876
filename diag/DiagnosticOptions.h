// ConfigurateurZembrel diagnostics: the command line of zembrel-diag and its help.
// SPDX-License-Identifier: MIT
#pragma once

#include <QString>
#include <QStringList>

struct DiagnosticOptions
{
    enum Action {
        Help,
        Version,
        CheckConfiguration, // configPath
        CheckHandOff, // handOffPath
        Wrong, // error says why
    };
    Action action = Wrong;
    bool json = false;
    bool complete = false; // in create mode, the whole create sequence on a test document
    QString configPath;
    QString handOffPath;
    QString error;
};

// The arguments after the program's name.
DiagnosticOptions parseDiagnosticOptions(const QStringList &arguments);

// The one-line summary of the command line, and the whole help: the options and the exit statuses.
QString diagnosticUsage();
QString diagnosticHelp();
