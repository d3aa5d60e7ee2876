// ConfigurateurZembrel diagnostics: what in a configuration file the connector reads otherwise than its writer meant,
// and how to fix it.
// SPDX-License-Identifier: MIT
#include "diag/ConfigFindings.h"

#include "connector/ConnectorConfig.h"
#include "diag/NameSuggestion.h"
#include "platform/core/IniFile.h"

#include <QStringDecoder>
#include <QUrl>

using namespace Qt::Literals::StringLiterals;

namespace {

namespace Texts {
const QString CloseSection
    = u"Attention\u00a0: section «\u00a0[%1]\u00a0» inconnue\u00a0: vouliez-vous dire «\u00a0[%2]\u00a0»\u00a0? Le "
      u"connecteur ignore ses clés."_s;
const QString CloseKey
    = u"Attention\u00a0: clé «\u00a0%1\u00a0» inconnue\u00a0: vouliez-vous dire «\u00a0%2\u00a0»\u00a0? (section "
      u"[%3], le connecteur ignore cette clé)"_s;
const QString KeyElsewhere = u"Attention\u00a0: la clé «\u00a0%1\u00a0» est dans la section [%2]\u00a0: le "
                             u"connecteur la lit dans la section [%3] seulement."_s;
const QString ModeInsertUnknown
    = u"Attention\u00a0: General/ModeInsert vaut «\u00a0%1\u00a0», qui ne veut dire ni création (1) ni réouverture "
      u"(0)\u00a0: le connecteur %2. Écrivez ModeInsert=1 pour créer un devis, ModeInsert=0 pour rouvrir celui de "
      u"Update/DevisRef."_s;
const QString ModeCreates = u"crée un nouveau devis, comme avec ModeInsert=1"_s;
const QString ModeReopens = u"rouvre le devis de Update/DevisRef, comme avec ModeInsert=0"_s;
const QString Utf8WithoutBom
    = u"Attention\u00a0: le fichier est enregistré en UTF-8 sans BOM et des valeurs y ont des caractères accentués "
      u"(%1)\u00a0: sous Windows le connecteur le lit, comme Windows lit les fichiers INI, dans la page de codes "
      u"ANSI (Windows-1252), où «\u00a0é\u00a0» devient «\u00a0Ã©\u00a0»\u00a0; un mot de passe accentué n'est alors "
      u"plus le même. Enregistrez-le en ANSI, ou en UTF-16 avec BOM («\u00a0UTF-16 LE\u00a0» dans le Bloc-notes)."_s;
const QString KeysSeparator = u", "_s;

const QString NoScheme = u"l'adresse «\u00a0%1\u00a0» ne commence ni par «\u00a0http://\u00a0» ni par "
                         u"«\u00a0https://\u00a0»"_s;
const QString WrongScheme
    = u"l'adresse «\u00a0%1\u00a0» est en «\u00a0%2\u00a0»\u00a0: seules les adresses http et https sont admises"_s;
const QString NoHost = u"l'adresse «\u00a0%1\u00a0» ne nomme aucun hôte (forme attendue\u00a0: "
                       u"https://hôte/chemin)"_s;
const QString NotUrl = u"l'adresse «\u00a0%1\u00a0» n'est pas une adresse web valide (%2)"_s;
const QString AddressRule
    = u"l'adresse «\u00a0%1\u00a0» n'est pas une adresse http ou https absolue qui nomme un hôte"_s;
} // namespace Texts

bool hasByteOrderMark(const QByteArray &bytes)
{
    return bytes.startsWith("\xef\xbb\xbf") || bytes.startsWith("\xff\xfe") || bytes.startsWith("\xfe\xff");
}

// Bytes outside ASCII that are all well-formed UTF-8: a file saved as UTF-8, which the ANSI code page misreads.
bool isUtf8BeyondAscii(const QByteArray &bytes)
{
    bool beyondAscii = false;
    for (const char c : bytes) {
        if (uchar(c) >= 0x80) {
            beyondAscii = true;
            break;
        }
    }
    if (!beyondAscii)
        return false;
    QStringDecoder decoder(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    const QString text = decoder(bytes);
    return !decoder.hasError();
}

bool beyondAscii(const QString &text)
{
    for (const QChar c : text) {
        if (c.unicode() >= 0x80)
            return true;
    }
    return false;
}

const ConfigSectionKeys *sectionOf(const QList<ConfigSectionKeys> &layout, const QString &name)
{
    for (const ConfigSectionKeys &section : layout) {
        if (section.section.compare(name, Qt::CaseInsensitive) == 0)
            return &section;
    }
    return nullptr;
}

void findNameProblems(const IniDocument &document, ConfigFindings &findings)
{
    const QList<ConfigSectionKeys> layout = connectorConfigLayout();
    QStringList sectionNames;
    for (const ConfigSectionKeys &section : layout)
        sectionNames.append(section.section);

    for (const QString &sectionName : document.sectionNames()) {
        const ConfigSectionKeys *expected = sectionOf(layout, sectionName);
        if (!expected) {
            const QString close = closestName(sectionName, sectionNames);
            if (!close.isEmpty())
                findings.warnings.append(Texts::CloseSection.arg(sectionName, close));
            continue;
        }
        for (const QString &key : document.keyNames(sectionName)) {
            if (expected->keys.contains(key, Qt::CaseInsensitive))
                continue;
            const QString close = closestName(key, expected->keys);
            if (!close.isEmpty()) {
                findings.warnings.append(Texts::CloseKey.arg(key, close, expected->section));
                continue;
            }
            // A key of another section, where the connector never looks for it.
            for (const ConfigSectionKeys &other : layout) {
                if (other.keys.contains(key, Qt::CaseInsensitive) && !document.contains(other.section, key)) {
                    findings.warnings.append(Texts::KeyElsewhere.arg(key, expected->section, other.section));
                    break;
                }
            }
        }
    }
}

void findModeProblem(const IniDocument &document, ConfigFindings &findings)
{
    findings.modeInsertText = document.value(u"General", u"ModeInsert");
    if (!findings.modeInsertText)
        return;
    const QString text = findings.modeInsertText->trimmed();
    if (text == u"0"_s || text == u"1"_s)
        return;
    // What the reader makes of it: an integer other than 0 or "true" creates, "false" reopens, any other text is
    // the default, which creates.
    const bool creates = parseIniBool(text).value_or(true);
    if (text.compare(u"true"_s, Qt::CaseInsensitive) == 0 || text.compare(u"false"_s, Qt::CaseInsensitive) == 0)
        return;
    findings.warnings.append(
        Texts::ModeInsertUnknown.arg(*findings.modeInsertText, creates ? Texts::ModeCreates : Texts::ModeReopens));
}

void findEncodingProblem(const QByteArray &bytes, ConfigFindings &findings)
{
    if (hasByteOrderMark(bytes) || !isUtf8BeyondAscii(bytes))
        return;
    const IniDocument asWritten = parseIniText(QString::fromUtf8(bytes));
    QStringList keys;
    for (const QString &section : asWritten.sectionNames()) {
        for (const QString &key : asWritten.keyNames(section)) {
            if (beyondAscii(asWritten.value(section, key).value_or(QString())))
                keys.append(section + u'/' + key);
        }
    }
    if (keys.isEmpty())
        keys.append(u"commentaires"_s);
    findings.warnings.append(Texts::Utf8WithoutBom.arg(keys.join(Texts::KeysSeparator)));
}

} // namespace

ConfigFindings findConfigProblems(const QByteArray &bytes)
{
    ConfigFindings findings;
    const IniDocument document = parseIni(bytes);
    findNameProblems(document, findings);
    findModeProblem(document, findings);
    findEncodingProblem(bytes, findings);
    return findings;
}

QString brokenAddressRule(const QString &address)
{
    const QString trimmed = address.trimmed();
    const QUrl url(trimmed, QUrl::TolerantMode);
    if (!url.isValid())
        return Texts::NotUrl.arg(address, url.errorString());
    const QString scheme = url.scheme().toLower();
    // "localhost:8080/ws" parses with the scheme "localhost": without "://" there is no scheme at all.
    if (scheme.isEmpty() || url.isRelative() || !trimmed.contains(u"://"_s))
        return Texts::NoScheme.arg(address);
    if (scheme != u"http"_s && scheme != u"https"_s)
        return Texts::WrongScheme.arg(address, url.scheme());
    if (url.host().isEmpty())
        return Texts::NoHost.arg(address);
    return Texts::AddressRule.arg(address);
}
