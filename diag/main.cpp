// ConfigurateurZembrel diagnostics: zembrel-diag CONFIG.ini checks a configuration and the service it names,
// one line per step, for integrators and support; zembrel-diag --retour FICHIER checks a hand-off file as the host
// reads it. Exit status: 0 every step passed, 1 the arguments or the configuration are unusable, 2 the service
// failed, 3 the hand-off file is not what the host expects.
// SPDX-License-Identifier: MIT
#include "diag/ConnectorDiagnostic.h"
#include "diag/DiagnosticOptions.h"
#include "diag/DiagnosticReport.h"
#include "diag/HandOffCheck.h"
#include "platform/core/ConsoleOutput.h"
#include "platform/core/QtTranslation.h"

#include <QCoreApplication>
#include <QStringList>
#include <QTextStream>

using namespace Qt::Literals::StringLiterals;

int main(int argc, char *argv[])
{
    // No window and no display: the connector's logic needs Qt Core alone.
    QCoreApplication application(argc, argv);
    QCoreApplication::setApplicationName(u"zembrel-diag"_s);
    // What Qt adds to a reason (a TLS failure's detail, a proxy's refusal) in French, as the connector says it.
    Platform::installQtTranslation();

    ConsoleOutput console;
    QTextStream &out = console.stream();
    const DiagnosticOptions options = parseDiagnosticOptions(QCoreApplication::arguments().mid(1));
    const ReportFormat format = options.json ? ReportFormat::Json : ReportFormat::Lines;
    switch (options.action) {
    case DiagnosticOptions::Help:
        out << diagnosticHelp() << Qt::endl;
        return 0;
    case DiagnosticOptions::Version:
        out << u"zembrel-diag "_s << QStringLiteral(ZEMBREL_VERSION) << Qt::endl;
        return 0;
    case DiagnosticOptions::CheckHandOff: {
        DiagnosticReport report(out, format);
        return checkHandOffFile(report, options.handOffPath);
    }
    case DiagnosticOptions::CheckConfiguration: {
        ConnectorDiagnostic diagnostic(out, format);
        return diagnostic.run(options.configPath, options.complete);
    }
    case DiagnosticOptions::Wrong:
        break;
    }
    DiagnosticReport report(out, format);
    report.line(diagnosticUsage());
    return report.finish(DiagnosticStatus::ConfigurationUnusable, options.error);
}
