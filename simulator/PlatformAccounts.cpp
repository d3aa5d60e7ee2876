// ConfigurateurZembrel local platform: the user accounts that may log in.
// SPDX-License-Identifier: MIT
#include "simulator/PlatformAccounts.h"

#include <QtCore/QFile>
#include <QtCore/QStringList>

using namespace Qt::Literals::StringLiterals;

// Supplies the accounts that may log in: a built-in one, or those described in an INI text.
// readFile opens the file and puts its path in front of the messages, while parse does the work in
// two passes, first gathering lines into sections, then turning each complete section into an
// account. The caller's list is replaced only at the very end, so a failure anywhere leaves it as
// it was.
PlatformAccount PlatformAccounts::demoAccount()
{
    return {u"DEMO"_s, u"demo"_s, u"demo"_s};
}

bool PlatformAccounts::readFile(const QString &path, QList<PlatformAccount> *accounts, QString *error)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        *error = u"Impossible de lire le fichier de comptes « %1 » : %2"_s.arg(path, file.errorString());
        return false;
    }
    QString parseError;
    if (!parse(file.readAll(), accounts, &parseError)) {
        *error = u"Fichier de comptes « %1 » : %2"_s.arg(path, parseError);
        return false;
    }
    return true;
}

bool PlatformAccounts::parse(const QByteArray &text, QList<PlatformAccount> *accounts, QString *error)
{
    // The flags tell a key given with an empty value from a key left out: only the second is an
    // error. The line is kept so that the second pass can still say where an incomplete section
    // began.
    struct Section
    {
        QString name;
        int line = 0;
        QString compte, identifiant, motDePasse;
        bool hasCompte = false, hasIdentifiant = false, hasMotDePasse = false;
    };
    QList<Section> sections;

    QString content = QString::fromUtf8(text);
    // A byte order mark left in front would hide the '[' or ';' that opens the first line.
    if (content.startsWith(QChar(0xFEFF)))
        content.remove(0, 1);
    const QStringList lines = content.split(u'\n');
    for (qsizetype i = 0; i < lines.size(); ++i) {
        // Counted from 1 with blank and comment lines included, so the number matches what a text
        // editor shows.
        const int lineNumber = int(i) + 1;
        // Trimming also removes the '\r' that Windows line ends leave after the split.
        const QString line = lines.at(i).trimmed();
        if (line.isEmpty() || line.startsWith(u';') || line.startsWith(u'#'))
            continue;
        if (line.startsWith(u'[')) {
            if (!line.endsWith(u']')) {
                *error = u"ligne %1 : en-tête de section sans « ] »."_s.arg(lineNumber);
                return false;
            }
            // "[demo]" has 6 characters, so mid(1, 4) gives "demo". A repeated name opens a new
            // section and is not merged with the earlier one.
            sections.append({line.mid(1, line.size() - 2).trimmed(), lineNumber, {}, {}, {}, false, false, false});
            continue;
        }
        const qsizetype equals = line.indexOf(u'=');
        if (equals < 0) {
            *error = u"ligne %1 : « clé=valeur » attendu."_s.arg(lineNumber);
            return false;
        }
        if (sections.isEmpty()) {
            *error = u"ligne %1 : clé hors de toute section."_s.arg(lineNumber);
            return false;
        }
        const QString key = line.left(equals).trimmed().toLower();
        const QString value = line.mid(equals + 1).trimmed();
        // A key given twice in one section keeps its last value.
        Section &section = sections.last();
        if (key == u"compte") {
            section.compte = value;
            section.hasCompte = true;
        } else if (key == u"identifiant") {
            section.identifiant = value;
            section.hasIdentifiant = true;
        } else if (key == u"motdepasse") {
            section.motDePasse = value;
            section.hasMotDePasse = true;
        } else {
            *error = u"ligne %1 : clé « %2 » inconnue (compte, identifiant ou motdepasse attendus)."_s.arg(lineNumber)
                         .arg(line.left(equals).trimmed());
            return false;
        }
    }

    QList<PlatformAccount> result;
    // Nothing marks the end of a section, so completeness is judged once all lines are read.
    for (const Section &section : std::as_const(sections)) {
        if (!section.hasCompte || !section.hasIdentifiant || !section.hasMotDePasse) {
            *error = u"la section « %1 » (ligne %2) doit donner compte, identifiant et motdepasse."_s.arg(section.name)
                         .arg(section.line);
            return false;
        }
        result.append({section.compte, section.identifiant, section.motDePasse});
    }
    // An empty text, or one of comments only, is a failure too.
    if (result.isEmpty()) {
        *error = u"aucun compte n'y est décrit."_s;
        return false;
    }
    *accounts = result;
    return true;
}
