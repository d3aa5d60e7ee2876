// ConfigurateurZembrel local platform: the executable, for the demo and for end-to-end runs.
// SPDX-License-Identifier: MIT
#include "simulator/QuorvanePlatform.h"
#include "simulator/StopOnSignals.h"

#include <QtCore/QCommandLineParser>
#include <QtCore/QCoreApplication>
#include <QtCore/QTextStream>

#include <algorithm>
#include <cstdio>

using namespace Qt::Literals::StringLiterals;

namespace {

// The help in French: QCommandLineParser's own is in English ("Usage:", "Displays help on commandline options.").
QString helpText(const QString &description, const QList<QCommandLineOption> &options)
{
    // Two passes: the first spells the options and finds the longest spelling, the second pads the
    // others to it so that the descriptions line up.
    QStringList names;
    qsizetype width = 0;
    for (const QCommandLineOption &option : options) {
        QStringList spelled;
        // A one-letter name takes one dash and a longer one two, so the names h and help give "-h,
        // --help".
        for (const QString &name : option.names())
            spelled.append((name.size() == 1 ? u"-"_s : u"--"_s) + name);
        QString line = spelled.join(u", "_s);
        if (!option.valueName().isEmpty())
            line += u" <%1>"_s.arg(option.valueName());
        width = std::max(width, line.size());
        names.append(line);
    }
    QString text = u"Utilisation : quorvane-plateforme [options]\n%1\n\nOptions :\n"_s.arg(description);
    // A negative field width makes arg() pad on the right. The longest spelling, "--taille-xml
    // <OCTETS>", has 21 characters, so "-h, --help" with its 10 gets 11 spaces before the two that
    // separate the columns.
    for (qsizetype i = 0; i < options.size(); ++i)
        text += u"  %1  %2\n"_s.arg(names.at(i), -int(width)).arg(options.at(i).description());
    return text;
}

// Returns the exit status as well as printing, so that main() can report and leave in one
// statement. The message goes to stderr, which keeps stdout for the endpoint line that scripts
// read.
int fail(const QString &message)
{
    QTextStream(stderr) << u"quorvane-plateforme : "_s << message << Qt::endl;
    return 2;
}

} // namespace

int main(int argc, char *argv[])
{
    QCoreApplication app(argc, argv);
    QCoreApplication::setApplicationName(u"quorvane-plateforme"_s);

    QCommandLineParser parser;
    const QString description
        = u"Plateforme Quorvane locale : service SOAP et page du configurateur, sur 127.0.0.1 uniquement."_s;
    // Declared like the other options: parse() merely records it, and main() acts on it further
    // down.
    const QCommandLineOption helpOption({u"h"_s, u"help"_s}, u"Affiche cette aide, puis s'arrête."_s);
    const QCommandLineOption portOption(
        u"port"_s, u"Port d'écoute ; 0 en choisit un libre (par défaut)."_s, u"N"_s, u"0"_s);
    const QCommandLineOption accountsOption(
        u"comptes"_s, u"Fichier INI des comptes ; sans lui, le compte DEMO / demo / demo."_s, u"FICHIER"_s);
    const QCommandLineOption scenarioOption(u"scenario"_s,
        u"Comportement : %1."_s.arg(QuorvanePlatform::scenarioNames().join(u", "_s)), u"NOM"_s, u"normal"_s);
    // The default is given as text because value() returns it when the option is absent; it then
    // goes through the same conversion and check as a typed value.
    const QCommandLineOption delayOption(u"delai-ms"_s, u"Attente de chaque réponse du scénario « lent »."_s, u"MS"_s,
        QString::number(QuorvanePlatform::DefaultAnswerDelay.count()));
    const QCommandLineOption sizeOption(u"taille-xml"_s, u"Taille en octets du devis du scénario « gros-xml »."_s,
        u"OCTETS"_s, QString::number(QuorvanePlatform::DefaultLargeXmlSize));
    const QCommandLineOption versionOption(u"version"_s, u"Affiche la version, puis s'arrête."_s);
    const QList<QCommandLineOption> options
        = {helpOption, portOption, accountsOption, scenarioOption, delayOption, sizeOption, versionOption};
    parser.addOptions(options);
    // Parsed here rather than by process(), whose messages are English and whose status is 1.
    if (!parser.parse(app.arguments())) {
        // Names left here mean an option that was not declared; the first one is reported, with
        // its dashes put back, since the parser returns bare names.
        if (!parser.unknownOptionNames().isEmpty()) {
            const QString name = parser.unknownOptionNames().constFirst();
            return fail(
                u"option inconnue « %1%2 » (--help les liste)."_s.arg(name.size() == 1 ? u"-"_s : u"--"_s, name));
        }
        return fail(u"une option attend une valeur (--help les liste)."_s);
    }
    // Help and version come before the values are checked, so "--help --port abc" prints the help
    // and returns 0. An unknown option has already failed above.
    if (parser.isSet(helpOption)) {
        QTextStream(stdout) << helpText(description, options);
        return 0;
    }
    if (parser.isSet(versionOption)) {
        QTextStream(stdout) << u"quorvane-plateforme "_s << QStringLiteral(ZEMBREL_VERSION) << Qt::endl;
        return 0;
    }
    if (!parser.positionalArguments().isEmpty())
        return fail(u"argument inattendu « %1 »."_s.arg(parser.positionalArguments().constFirst()));

    bool ok = false;
    const uint port = parser.value(portOption).toUInt(&ok);
    // The upper bound matters for the later cast to quint16: 65536 would wrap to 0 and silently
    // ask for a free port.
    if (!ok || port > 65535)
        return fail(u"port « %1 » invalide : un nombre de 0 à 65535 est attendu."_s.arg(parser.value(portOption)));
    const auto scenario = QuorvanePlatform::scenarioFromName(parser.value(scenarioOption));
    if (!scenario)
        return fail(u"scénario « %1 » inconnu ; scénarios : %2."_s.arg(
            parser.value(scenarioOption), QuorvanePlatform::scenarioNames().join(u", "_s)));
    const qint64 delay = parser.value(delayOption).toLongLong(&ok);
    if (!ok || delay < 0)
        return fail(u"délai « %1 » invalide."_s.arg(parser.value(delayOption)));
    const qint64 size = parser.value(sizeOption).toLongLong(&ok);
    // The shift binds tighter than the comparison, so the limit is 1073741824 and that value
    // itself is accepted.
    if (!ok || size < 0 || size > qint64(1) << 30)
        return fail(u"taille « %1 » invalide : de 0 à 1073741824 octets."_s.arg(parser.value(sizeOption)));

    // Created once the options have passed their checks, and after `app`, so it is destroyed
    // before the application object.
    QuorvanePlatform platform;
    // The settings and accounts are in place before listen(), so the first request already meets
    // them.
    platform.setScenario(*scenario);
    platform.setAnswerDelay(std::chrono::milliseconds(delay));
    platform.setLargeXmlSize(size);
    if (parser.isSet(accountsOption)) {
        QString error;
        if (!platform.loadAccounts(parser.value(accountsOption), &error))
            return fail(error);
    }
    // listen() reports failure as 0, which cannot be confused with a port chosen by the system.
    // The message shows the port asked for, not a chosen one.
    if (platform.listen(quint16(port)) == 0)
        return fail(u"impossible d'écouter sur 127.0.0.1:%1."_s.arg(port));

    // Until here a signal has its default effect and ends the process. One that arrives between
    // this call and exec() is not lost: its byte waits in the socket until the loop reads it.
    stopOnSignals(app);

    // The first line is the endpoint, for the scripts that start this program; it must leave at once.
    QTextStream out(stdout);
    // Qt::endl flushes, whereas the '\n' of the lines below leaves them in the stream's buffer
    // until the Qt::endl of the last one.
    out << platform.endpointUrl().toString() << Qt::endl;
    out << u"Description du service : "_s << platform.wsdlUrl().toString() << u'\n';
    out << u"Scénario : "_s << QuorvanePlatform::scenarioName(*scenario) << u'\n';
    if (platform.usesDemoAccount())
        out << u"Compte de démonstration : compte DEMO, identifiant demo, mot de passe demo"_s << u'\n';
    else
        out << u"Comptes : "_s << platform.accounts().size() << u'\n';
    out << u"Arrêt : Ctrl+C"_s << Qt::endl;

    // quit() ends the loop with status 0, so a stop by signal counts as success, unlike the 2 of
    // fail().
    const int status = app.exec();
    out << u"Plateforme arrêtée."_s << Qt::endl;
    return status;
}
