// ConfigurateurZembrel diagnostics: zembrel-diag CONFIG.ini checks a configuration and the service it names,
// one line per step, for integrators and support. Exit status: 0 every step passed, 1 the configuration is
// unusable, 2 the service failed.
// SPDX-License-Identifier: MIT
#include "ConnectorDiagnostic.h"
#include "ConsoleOutput.h"
#include "DiagnosticReport.h"
#include "QtTranslation.h"

#include <QCoreApplication>
#include <QStringList>
#include <QTextStream>

using namespace Qt::Literals::StringLiterals;

namespace {

const QString Usage = u"Usage : zembrel-diag CONFIG.ini | --version"_s;
const QString VersionLine = u"zembrel-diag %1"_s;
const QString UsageDetail
    = u"Lit le fichier de configuration comme le connecteur, se connecte au service et, en mode "
      u"réouverture, rouvre le devis et demande l'adresse du configurateur. Ne crée aucun document."_s;
const QString WrongArguments = u"indiquez un et un seul fichier de configuration."_s;

} // namespace

int main(int argc, char *argv[])
{
    // No window and no display: the connector's logic needs Qt Core alone.
    QCoreApplication application(argc, argv);
    QCoreApplication::setApplicationName(u"zembrel-diag"_s);
    // What Qt adds to a reason (a TLS failure's detail) in French, as the connector says it.
    Platform::installQtTranslation();

    ConsoleOutput console;
    QTextStream &out = console.stream();
    const QStringList arguments = QCoreApplication::arguments().mid(1);
    if (arguments.size() == 1 && (arguments.first() == u"-h"_s || arguments.first() == u"--help"_s)) {
        out << Usage << Qt::endl << UsageDetail << Qt::endl;
        return 0;
    }
    if (arguments.size() == 1 && arguments.first() == u"--version"_s) {
        out << VersionLine.arg(QStringLiteral(ZEMBREL_VERSION)) << Qt::endl;
        return 0;
    }
    if (arguments.size() != 1) {
        out << Usage << Qt::endl;
        DiagnosticReport report(out);
        return report.finish(DiagnosticStatus::ConfigurationUnusable, WrongArguments);
    }

    ConnectorDiagnostic diagnostic(out);
    return diagnostic.run(arguments.first());
}
