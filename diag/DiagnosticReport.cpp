// ConfigurateurZembrel diagnostics: the lines that the tool prints, one per step, with nothing secret in them.
// SPDX-License-Identifier: MIT
#include "diag/DiagnosticReport.h"

#include "platform/core/BoundedText.h"

#include <QJsonDocument>
#include <QJsonObject>
#include <QTextStream>
#include <QUrl>

#include <exception>

using namespace Qt::Literals::StringLiterals;

namespace {

const QString PasswordMask = u"********"_s;
// A token shorter than this is shown by its length only: a few characters of it would be most of it.
constexpr qsizetype TokenPrefixMinimumLength = 12;
constexpr qsizetype TokenPrefixLength = 4;

// Printed instead of a line whose secrets could not be looked for: better no line than one that may show them.
const QString Unmaskable
    = u"(ligne non affichée\u00a0: les secrets qu'elle pourrait contenir n'ont pas pu y être masqués)"_s;
const QString Passed = u"%1\u00a0: OK (%2\u00a0ms)"_s;
const QString Failed = u"%1\u00a0: ÉCHEC (%2\u00a0ms)"_s;
const QString Succeeded = u"Résultat\u00a0: "_s;
const QString Unsuccessful = u"Échec\u00a0: "_s;

} // namespace

DiagnosticReport::DiagnosticReport(QTextStream &out, ReportFormat format)
    : m_out(out)
    , m_format(format)
{
}

void DiagnosticReport::addSecret(const QString &secret)
{
    if (secret.isEmpty() || m_secrets.contains(secret))
        return;
    m_secrets.append(secret);
    SecretMask mask(secret, PasswordMask);
    if (!mask.isEmpty())
        m_secretMasks.push_back(std::move(mask));
}

void DiagnosticReport::setSessionToken(const QString &token)
{
    m_tokenMask.reset();
    SecretMask mask(token, maskedToken(token));
    if (!mask.isEmpty())
        m_tokenMask = std::move(mask);
}

QString DiagnosticReport::shown(const QString &text) const
{
    // Cut after the secrets are masked, so that no cut leaves part of one. What a service wrote may hold terminal
    // commands: they are printed as text.
    try {
        return Platform::boundedText(Platform::escapedControls(redacted(text)));
    } catch (const std::exception &) {
        return Unmaskable;
    }
}

void DiagnosticReport::print(const QString &text)
{
    // Flushed line by line, so that a step that hangs shows how far the run came.
    m_out << text << Qt::endl;
}

void DiagnosticReport::line(const QString &text)
{
    const QString printed = shown(text);
    if (m_format == ReportFormat::Json)
        m_lines.append(QJsonObject {{u"texte"_s, printed}});
    else
        print(printed);
}

void DiagnosticReport::step(const QString &label, bool ok, qint64 milliseconds, const QString &detail)
{
    QString text = (ok ? Passed : Failed).arg(label, QString::number(milliseconds));
    if (!detail.isEmpty())
        text += u"\u00a0; "_s + detail;
    if (m_format == ReportFormat::Lines) {
        print(shown(text));
        return;
    }
    QJsonObject entry {{u"texte"_s, shown(text)}, {u"etape"_s, shown(label)},
        {u"resultat"_s, ok ? u"OK"_s : u"ÉCHEC"_s}, {u"dureeMs"_s, milliseconds}};
    if (!detail.isEmpty())
        entry.insert(u"detail"_s, shown(detail));
    m_lines.append(entry);
}

void DiagnosticReport::passed(const QString &label, qint64 milliseconds, const QString &detail)
{
    step(label, true, milliseconds, detail);
}

void DiagnosticReport::failed(const QString &label, qint64 milliseconds, const QString &detail)
{
    step(label, false, milliseconds, detail);
}

int DiagnosticReport::finish(DiagnosticStatus status, const QString &reason)
{
    const QString outcome = status == DiagnosticStatus::Passed ? Succeeded : Unsuccessful;
    const QString last = shown(outcome + oneLine(reason));
    if (m_format == ReportFormat::Lines) {
        print(last);
        return int(status);
    }
    m_lines.append(QJsonObject {{u"texte"_s, last}});
    const QJsonObject document {{u"outil"_s, u"zembrel-diag"_s}, {u"version"_s, QStringLiteral(ZEMBREL_VERSION)},
        {u"codeRetour"_s, int(status)}, {u"reussi"_s, status == DiagnosticStatus::Passed},
        {u"conclusion"_s, shown(oneLine(reason))}, {u"lignes"_s, m_lines}};
    // One line of JSON, which a host reads whole, in ASCII: every other character is written as \uXXXX (inside the
    // strings, where alone they stand), so that the document reads the same in whatever code page the console
    // gives a pipe or a file.
    const QString json = QString::fromUtf8(QJsonDocument(document).toJson(QJsonDocument::Compact));
    QString ascii;
    ascii.reserve(json.size());
    for (const QChar c : json) {
        if (c.unicode() < 0x80)
            ascii += c;
        else
            ascii += u"\\u%1"_s.arg(c.unicode(), 4, 16, QChar(u'0'));
    }
    m_out << ascii << Qt::endl;
    m_lines = QJsonArray();
    return int(status);
}

QString DiagnosticReport::redacted(const QString &text) const
{
    QString result = m_tokenMask ? m_tokenMask->applyTo(text) : text;
    for (const SecretMask &mask : m_secretMasks)
        result = mask.applyTo(result);
    return result;
}

QString DiagnosticReport::maskedToken(const QString &token)
{
    if (token.size() < TokenPrefixMinimumLength)
        return u"…"_s;
    return token.left(TokenPrefixLength) + u"…"_s;
}

QString DiagnosticReport::oneLine(const QString &text)
{
    // Line breaks and runs of blanks become one space; the no-break spaces of French typography stay.
    QString result;
    result.reserve(text.size());
    bool blank = false;
    for (const QChar c : text) {
        if (c.isSpace() && c != QChar(0x00a0) && c != QChar(0x202f)) {
            blank = !result.isEmpty();
            continue;
        }
        if (blank)
            result += u' ';
        blank = false;
        result += c;
    }
    return result;
}

QString DiagnosticReport::displayedAddress(const QString &url)
{
    const QUrl parsed(url);
    if (!parsed.isValid() || parsed.password().isEmpty())
        return url;
    return parsed.adjusted(QUrl::RemovePassword).toString();
}
