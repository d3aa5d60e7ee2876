// ConfigurateurZembrel diagnostics: the command line of zembrel-diag and its help.
// SPDX-License-Identifier: MIT
#include "diag/DiagnosticOptions.h"

using namespace Qt::Literals::StringLiterals;

namespace {

namespace Texts {
// The parser does not read this text or the help: an option added to parseDiagnosticOptions() has
// to be written into both by hand.
const QString Usage = u"Utilisation\u00a0: zembrel-diag [--json] [--complet] CONFIG.ini | [--json] --retour FICHIER | "
                      u"--version | --help"_s;
// The statuses 0 to 3 at the end repeat the values of DiagnosticStatus as plain text. Nothing ties
// the two together, so a change to one needs the same change to the other.
const QString Help = u"Utilisation\u00a0:\n"
                     u"  zembrel-diag [--json] [--complet] CONFIG.ini\n"
                     u"  zembrel-diag [--json] --retour FICHIER\n"
                     u"  zembrel-diag --version | --help\n"
                     u"\n"
                     u"Lit le fichier de configuration comme le connecteur, se connecte au service qu'il nomme et, en "
                     u"mode réouverture (ModeInsert=0), rouvre le devis et demande l'adresse du configurateur. En mode "
                     u"création, il ne fait que se connecter et ne crée aucun document, sauf avec --complet.\n"
                     u"\n"
                     u"Options\u00a0:\n"
                     u"  --complet         en mode création, crée un devis d'essai sur la plateforme et fait toute la "
                     u"suite d'appels du connecteur (authenticatePlinthor, createDocument, setInfoDocument, "
                     u"setInfoClient, getUrlProject, save, getDataConfigurator)\n"
                     u"  --retour FICHIER  vérifie un fichier de retour comme l'hôte le lit (page de codes, CR LF "
                     u"final, XML bien formé une fois décodé, référence et état du devis)\n"
                     u"  --json            écrit les mêmes lignes en un seul document JSON, pour le journal d'un hôte "
                     u"(mots de passe masqués)\n"
                     u"  --version         affiche la version\n"
                     u"  --help, -h, /?    affiche cette aide\n"
                     u"\n"
                     u"Codes de sortie\u00a0:\n"
                     u"  0  toutes les étapes ont réussi\n"
                     u"  1  arguments erronés, ou configuration inutilisable (absente, incomplète, version autre que "
                     u"«\u00a01\u00a0», adresse invalide)\n"
                     u"  2  le service a échoué (faute, erreur de transport, devis non rouvert, adresse du "
                     u"configurateur vide ou invalide, appel de la suite de création en échec)\n"
                     u"  3  le fichier de retour n'est pas ce que l'hôte attend"_s;
// Covers no file at all as well as two or more.
const QString OneFile = u"indiquez un et un seul fichier de configuration."_s;
const QString UnknownOption = u"option «\u00a0%1\u00a0» inconnue (zembrel-diag --help en donne la liste)."_s;
const QString MissingHandOff = u"l'option --retour attend le chemin du fichier de retour."_s;
const QString HandOffAlone
    = u"l'option --retour vérifie un fichier de retour seul\u00a0: elle ne prend ni fichier de configuration ni "
      u"--complet."_s;
} // namespace Texts

// Compares the whole argument, case included: "--HELP" is not help and ends as an unknown option.
bool isHelp(const QString &argument)
{
    return argument == u"--help"_s || argument == u"-h"_s || argument == u"/?"_s || argument == u"-?"_s;
}

} // namespace

// The result starts as Wrong, so a return that sets only `error` is already a refusal. Options
// read before the faulty argument stay set, and those after it are never seen: "--json --foo"
// keeps json true, "--foo --json" leaves it false.
DiagnosticOptions parseDiagnosticOptions(const QStringList &arguments)
{
    DiagnosticOptions options;
    if (arguments.size() == 1 && isHelp(arguments.first())) {
        options.action = DiagnosticOptions::Help;
        return options;
    }
    // Counts only as the sole argument. In "--json --version" it reaches the loop below, which
    // does not know it, and ends as an unknown option.
    if (arguments.size() == 1 && arguments.first() == u"--version"_s) {
        options.action = DiagnosticOptions::Version;
        return options;
    }
    // Files are collected and counted after the loop, so that a later argument still has its say:
    // "a.ini b.ini --help" gives the help, not the error about the number of files.
    QStringList files;
    bool handOff = false;
    for (qsizetype i = 0; i < arguments.size(); ++i) {
        const QString &argument = arguments.at(i);
        if (argument == u"--json"_s) {
            options.json = true;
        } else if (argument == u"--complet"_s) {
            options.complete = true;
        } else if (argument == u"--retour"_s) {
            // The bound has to be tested before the next argument is taken below. A second
            // --retour stops here too, so a later path never replaces an earlier one.
            if (handOff || i + 1 >= arguments.size()) {
                options.error = Texts::MissingHandOff;
                return options;
            }
            handOff = true;
            // Takes the next argument whatever it looks like, and moves `i` past it so that it is
            // not read again as an option or a configuration file: "--retour --json" checks a file
            // named "--json" and leaves json false.
            options.handOffPath = arguments.at(++i);
        } else if (isHelp(argument)) {
            // Has to come before the dash test, which would refuse "-h" as unknown. Help wins over
            // what was read before it, but not over an error already returned: "a.ini --help"
            // shows the help, "--foo --help" the error on --foo.
            options.action = DiagnosticOptions::Help;
            return options;
        } else if (argument.startsWith(u"--"_s) || (argument.size() > 1 && argument.startsWith(u'-'))) {
            // A file whose name starts with a dash is named as ./-name.
            options.error = Texts::UnknownOption.arg(argument);
            return options;
        } else {
            // A lone "-" lands here as a file name, since the test above wants at least one
            // character after a single dash.
            files.append(argument);
        }
    }
    // Judged once the whole line is read, so the order does not matter: "--complet --retour f" and
    // "--retour f --complet" are both refused. --json goes with either check.
    if (handOff) {
        if (!files.isEmpty() || options.complete) {
            options.error = Texts::HandOffAlone;
            return options;
        }
        options.action = DiagnosticOptions::CheckHandOff;
        return options;
    }
    // An empty command line ends here too, with a count of zero.
    if (files.size() != 1) {
        options.error = Texts::OneFile;
        return options;
    }
    // The action is set only once exactly one path is known, so CheckConfiguration always comes
    // with a configPath.
    options.action = DiagnosticOptions::CheckConfiguration;
    options.configPath = files.first();
    return options;
}

QString diagnosticUsage()
{
    return Texts::Usage;
}

QString diagnosticHelp()
{
    return Texts::Help;
}
