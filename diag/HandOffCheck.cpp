// ConfigurateurZembrel diagnostics: a hand-off file checked as the host reads it.
// SPDX-License-Identifier: MIT
#include "diag/HandOffCheck.h"

#include "platform/core/TextForms.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QStringDecoder>
#include <QXmlStreamReader>

#include <optional>
#include <utility>

using namespace Qt::Literals::StringLiterals;

namespace {

namespace Texts {
const QString Title = u"Vérification du fichier de retour du connecteur Quorvane "_s + QStringLiteral(ZEMBREL_VERSION);
const QString File = u"Fichier de retour «\u00a0%1\u00a0»"_s;
const QString Size = u"%1\u00a0octets"_s;
const QString Missing = u"aucun fichier n'existe à «\u00a0%1\u00a0»\u00a0: le connecteur n'a rien récupéré "
                        u"(annulation, fenêtre fermée, ou échec avant l'écriture)."_s;
const QString NotAFile = u"«\u00a0%1\u00a0» n'est pas un fichier ordinaire."_s;
const QString Unreadable = u"le fichier «\u00a0%1\u00a0» ne peut pas être lu\u00a0: %2."_s;
const QString TooLarge = u"le fichier «\u00a0%1\u00a0» dépasse %2\u00a0Mo, bien plus qu'un devis."_s;
const QString Empty = u"le fichier «\u00a0%1\u00a0» est vide\u00a0: le connecteur n'écrit jamais un fichier vide."_s;
const QString CodePage = u"Page de codes\u00a0: lu dans la page de codes ANSI du système, comme l'hôte le lit "
                         u"(caractères hors ASCII\u00a0: %1)"_s;
const QString ByteOrderMark = u"Attention\u00a0: le fichier commence par une marque d'ordre des octets (BOM), que le "
                              u"connecteur n'écrit jamais\u00a0: il a été réécrit par un autre programme."_s;
const QString Undecodable = u"Attention\u00a0: des octets ne se lisent pas dans la page de codes ANSI de ce "
                            u"système (%1)\u00a0: le fichier a été écrit sur un poste d'une autre page de codes."_s;
const QString LooksUtf8 = u"Attention\u00a0: les octets hors ASCII du fichier sont de l'UTF-8, pas la page de codes "
                          u"ANSI de ce système\u00a0: «\u00a0é\u00a0» s'y lit «\u00a0Ã©\u00a0». Le fichier n'a pas été "
                          u"écrit par le connecteur sur ce poste."_s;
const QString DeclarationTrap = u"Attention\u00a0: sa déclaration XML annonce UTF-8 mais ses octets sont dans la page "
                                u"de codes ANSI\u00a0: un parseur XML qui le charge tel quel échoue sur le premier "
                                u"caractère accentué, ligne %1, colonne %2 (%3). Lisez-le d'abord en texte dans la "
                                u"page de codes ANSI (Windows-1252), puis "
                                u"analysez ce texte."_s;
const QString LineEnd = u"Fin du fichier par CR LF"_s;
const QString NoLineEnd = u"le fichier ne finit pas par CR LF (0D 0A)\u00a0: le connecteur ne l'a pas écrit entier, "
                          u"ou un autre programme l'a modifié."_s;
const QString TwoLineEnds = u"le devis reçu finissait lui-même par CR LF"_s;
const QString WellFormed = u"XML une fois décodé"_s;
const QString NotWellFormed = u"le XML n'est pas bien formé une fois décodé, ligne %1, colonne %2\u00a0: %3."_s;
const QString Quote = u"Devis «\u00a0%1\u00a0» (type %2, compte %3)"_s;
const QString Unknown = u"inconnu"_s;
const QString Saved = u"Configuration\u00a0: enregistrée (etat=«\u00a0%1\u00a0»)\u00a0: l'utilisateur a cliqué "
                      u"«\u00a0Enregistrer la configuration\u00a0» avant de récupérer le devis."_s;
const QString Default = u"Configuration\u00a0: par défaut (etat=«\u00a0%1\u00a0»)\u00a0: l'utilisateur n'a pas "
                        u"enregistré de configuration\u00a0; le devis est celui que la plateforme crée par défaut."_s;
const QString OtherState = u"Configuration\u00a0: état «\u00a0%1\u00a0», ni «\u00a0enregistree\u00a0» ni "
                           u"«\u00a0par-defaut\u00a0»."_s;
const QString NoConfiguration = u"Configuration\u00a0: aucune (élément «\u00a0configuration\u00a0» absent)\u00a0: "
                                u"le configurateur n'a pas été ouvert pour ce devis."_s;
const QString OtherRoot = u"Attention\u00a0: l'élément racine est «\u00a0%1\u00a0», pas «\u00a0devis\u00a0»\u00a0: "
                          u"ni sa référence ni son état ne peuvent être lus."_s;
const QString AllPassed = u"le fichier est un devis entier, lisible comme l'hôte le lit."_s;
} // namespace Texts

// A quote is a few kilobytes; the largest ones tried are tens of megabytes.
constexpr qint64 MaxBytes = qint64(512) * 1024 * 1024;

// What readQuote() gathers in one pass. An empty root means that no element was met.
struct QuoteFacts
{
    QString root;
    QString reference;
    QString type;
    QString compte;
    // Empty when the element has no etat attribute; etat="" gives an empty string instead. Whether
    // the element exists at all is told by hasConfiguration.
    std::optional<QString> state; // of the configuration, when there is one
    bool hasConfiguration = false;
};

// Reads to the end even when the facts are complete, so that the caller's reader.hasError() speaks
// for the whole text. The caller tests it before using the facts, which are partial after an
// error; atEnd() is true on an error too, which ends the loop.
QuoteFacts readQuote(const QString &text, QXmlStreamReader &reader)
{
    QuoteFacts facts;
    // Given as a QString, the text is already decoded, and the encoding named in its XML
    // declaration is not applied again.
    reader.addData(text);
    while (!reader.atEnd()) {
        if (reader.readNext() != QXmlStreamReader::StartElement)
            continue;
        // An empty root marks the first start element, since an element's name is never empty. For
        // configuration, the first one met counts, at whatever depth, and later ones are ignored.
        if (facts.root.isEmpty()) {
            facts.root = reader.name().toString();
            facts.reference = reader.attributes().value(u"reference"_s).toString();
            facts.type = reader.attributes().value(u"type"_s).toString();
            facts.compte = reader.attributes().value(u"compte"_s).toString();
        } else if (reader.name() == u"configuration" && !facts.hasConfiguration) {
            facts.hasConfiguration = true;
            if (reader.attributes().hasAttribute(u"etat"_s))
                facts.state = reader.attributes().value(u"etat"_s).toString();
        }
    }
    return facts;
}

// Where the first byte stands that is no part of well-formed UTF-8: where a parser that believes the declaration stops.
std::optional<std::pair<qsizetype, qsizetype>> firstNonUtf8(const QByteArray &bytes)
{
    qsizetype line = 1;
    qsizetype lineStart = 0;
    for (qsizetype i = 0; i < bytes.size();) {
        const uchar lead = uchar(bytes.at(i));
        // The high bits of the first byte give the length of the sequence: C3 announces 2 bytes,
        // E9 announces 3. A continuation byte (80 to BF) or anything from F8 up cannot start one
        // and gives 0.
        const int length = lead < 0x80 ? 1
            : (lead >> 5) == 0x6       ? 2
            : (lead >> 4) == 0xe       ? 3
            : (lead >> 3) == 0x1e      ? 4
                                       : 0;
        // The bound is tested first because the loop below reads up to i + length - 1. A sequence
        // cut by the end of the file is therefore invalid.
        bool valid = length > 0 && i + length <= bytes.size();
        for (int k = 1; valid && k < length; ++k)
            valid = (uchar(bytes.at(i + k)) & 0xc0) == 0x80;
        // The right bit pattern is not enough: C0 80 (a form too long) and ED A0 80 (a surrogate)
        // pass the tests above, and only the decoder refuses them.
        if (valid && length > 1) {
            QStringDecoder decoder(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
            const QString decoded = decoder(bytes.mid(i, length));
            valid = !decoder.hasError();
        }
        if (!valid)
            return std::pair {line, i - lineStart + 1};
        // Only LF starts a line, so CR LF counts once.
        if (lead == '\n') {
            ++line;
            lineStart = i + 1;
        }
        i += length;
    }
    return std::nullopt;
}

// Counts UTF-16 units: a character beyond U+FFFF counts for two.
qsizetype beyondAscii(const QString &text)
{
    qsizetype count = 0;
    for (const QChar c : text) {
        if (c.unicode() >= 0x80)
            ++count;
    }
    return count;
}

QString orUnknown(const QString &text)
{
    return text.isEmpty() ? Texts::Unknown : text;
}

} // namespace

// Goes from the file itself to its bytes, its line end, its XML and then its quote. The first
// failed step ends the run, and each path calls finish() once. Remarks made with line() never
// change the exit status.
int checkHandOffFile(DiagnosticReport &report, const QString &path)
{
    report.line(Texts::Title);
    // Shown in full, so that a relative path tells which folder it was looked for in.
    const QString fullPath = QDir::toNativeSeparators(QFileInfo(path).absoluteFilePath());
    const QString fileLabel = Texts::File.arg(fullPath);
    QElapsedTimer timer;
    timer.start();
    const QFileInfo info(path);
    // Closes the file step and the report together, for the failures that come before the file's
    // bytes are known.
    const auto fileFailed = [&](const QString &reason) {
        report.failed(fileLabel, timer.elapsed());
        return report.finish(DiagnosticStatus::HandOffUnusable, reason);
    };
    // exists() follows links and is false for a link whose target is gone. Such a link is let
    // through here and refused by the next test as no ordinary file, rather than reported as
    // missing.
    if (!info.exists() && !info.isSymLink())
        return fileFailed(Texts::Missing.arg(fullPath));
    if (!info.isFile())
        return fileFailed(Texts::NotAFile.arg(fullPath));
    // Tested before readAll(), which takes the whole file into memory. A file of exactly MaxBytes
    // still passes.
    if (info.size() > MaxBytes)
        return fileFailed(Texts::TooLarge.arg(fullPath, QString::number(MaxBytes / (1024 * 1024))));
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return fileFailed(Texts::Unreadable.arg(fullPath, file.errorString()));
    const QByteArray bytes = file.readAll();
    // readAll() does not signal a failure by itself, it returns what it could read. Tested before
    // the empty case, or a failed read that gave no bytes would be reported as an empty file.
    if (file.error() != QFileDevice::NoError)
        return fileFailed(Texts::Unreadable.arg(fullPath, file.errorString()));
    if (bytes.isEmpty())
        return fileFailed(Texts::Empty.arg(fullPath));
    report.passed(fileLabel, timer.elapsed(), Texts::Size.arg(QString::number(bytes.size())));

    // The host reads the bytes in its ANSI code page, whatever the XML declaration says.
    const QString text = TextForms::fromAnsi(bytes);
    report.line(Texts::CodePage.arg(QString::number(beyondAscii(text))));
    if (bytes.startsWith("\xef\xbb\xbf") || bytes.startsWith("\xff\xfe") || bytes.startsWith("\xfe\xff"))
        report.line(Texts::ByteOrderMark);
    // "é" is C3 A9 in UTF-8, but one byte in a code page such as Windows-1252. On a system whose
    // ANSI code page is UTF-8, valid UTF-8 is what the host expects and calls for no remark.
    const bool systemIsUtf8 = TextForms::toAnsi(u"é"_s).size() == 2;
    QStringDecoder utf8(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    const QString asUtf8 = utf8(bytes);
    const bool validUtf8 = !utf8.hasError();
    // The count matters because a file in pure ASCII is valid UTF-8 as well, and reads the same
    // either way.
    if (!systemIsUtf8 && validUtf8 && beyondAscii(asUtf8) > 0)
        report.line(Texts::LooksUtf8);
    // Each replacement character in the decoded text is taken for an unreadable byte, unless the
    // file holds EF BF BD, the UTF-8 form of that very character: the count would then prove
    // nothing.
    const qsizetype undecodable = text.count(QChar(QChar::ReplacementCharacter));
    if (undecodable > 0 && !bytes.contains("\xef\xbf\xbd"))
        report.line(Texts::Undecodable.arg(QString::number(undecodable)));

    timer.restart();
    // Looked for in the bytes and before the XML, so that a file cut in the middle of a line is
    // reported as incomplete, not as a syntax error.
    if (!bytes.endsWith("\r\n")) {
        report.failed(Texts::LineEnd, timer.elapsed());
        return report.finish(DiagnosticStatus::HandOffUnusable, Texts::NoLineEnd);
    }
    report.passed(Texts::LineEnd, timer.elapsed(), bytes.endsWith("\r\n\r\n") ? Texts::TwoLineEnds : QString());

    timer.restart();
    QXmlStreamReader reader;
    // Parses the decoded text, as the host does, so the line and column of an error refer to that
    // text and not to the bytes.
    const QuoteFacts facts = readQuote(text, reader);
    if (reader.hasError()) {
        report.failed(Texts::WellFormed, timer.elapsed());
        return report.finish(DiagnosticStatus::HandOffUnusable,
            Texts::NotWellFormed.arg(
                QString::number(reader.lineNumber()), QString::number(reader.columnNumber()), reader.errorString()));
    }
    report.passed(Texts::WellFormed, timer.elapsed());
    // The trap of a host that hands the bytes to an XML parser as they stand: the declaration names UTF-8.
    if (!validUtf8) {
        // Parsed a second time from the raw bytes, so that the parser chooses the encoding by
        // itself. Its tokens are dropped; only the error counts.
        QXmlStreamReader asDeclared(bytes);
        while (!asDeclared.atEnd())
            asDeclared.readNext();
        const auto where = firstNonUtf8(bytes);
        // Both are needed: the parser must really fail on the bytes, and the position shown comes
        // from firstNonUtf8(), not from the parser. A declaration that the parser can follow gives
        // no error and so no remark.
        if (asDeclared.hasError() && where)
            report.line(Texts::DeclarationTrap.arg(
                QString::number(where->first), QString::number(where->second), asDeclared.errorString()));
    }

    // Another root is a remark, not a failure: the file is whole and well formed, so the status
    // stays Passed.
    if (facts.root != u"devis"_s) {
        report.line(Texts::OtherRoot.arg(facts.root));
        return report.finish(DiagnosticStatus::Passed, Texts::AllPassed);
    }
    report.line(Texts::Quote.arg(orUnknown(facts.reference), orUnknown(facts.type), orUnknown(facts.compte)));
    // An empty optional equals no string, so a configuration without etat matches neither state
    // and is shown as OtherState with an empty value. The state is dereferenced only after a
    // match, when it surely holds one.
    if (!facts.hasConfiguration)
        report.line(Texts::NoConfiguration);
    else if (facts.state == u"enregistree"_s)
        report.line(Texts::Saved.arg(*facts.state));
    else if (facts.state == u"par-defaut"_s)
        report.line(Texts::Default.arg(*facts.state));
    else
        report.line(Texts::OtherState.arg(facts.state.value_or(QString())));
    return report.finish(DiagnosticStatus::Passed, Texts::AllPassed);
}
