// ConfigurateurZembrel diagnostics: the lines that the tool prints, one per step, with nothing secret in them.
// SPDX-License-Identifier: MIT
#include "DiagnosticReport.h"

#include "BoundedText.h"

#include <QHash>
#include <QRegularExpression>
#include <QTextStream>
#include <QUrl>

#include <utility>

using namespace Qt::Literals::StringLiterals;

namespace {

const QString PasswordMask = u"********"_s;
// A token shorter than this is shown by its length only: a few characters of it would be most of it.
constexpr qsizetype TokenPrefixMinimumLength = 12;
constexpr qsizetype TokenPrefixLength = 4;

// The secret in every form a text may carry it: each character as it stands, percent-encoded (an address's user
// part) or as an XML character reference or entity (a fault that echoes the request), and its runs of blanks
// however they were collapsed or encoded.
QString secretPattern(const QString &secret)
{
    static const QString Blank = u"(?:\\s|%(?i:20|09|0a|0d)|&#(?:32|9|10|13|x(?i:20|9|a|d));)"_s;
    QString pattern;
    const QList<uint> codePoints = secret.toUcs4();
    for (qsizetype i = 0; i < codePoints.size(); ++i) {
        const char32_t c = codePoints.at(i);
        if (QChar::isSpace(c)) {
            while (i + 1 < codePoints.size() && QChar::isSpace(codePoints.at(i + 1)))
                ++i;
            // Blanks at either end may have been trimmed with the line.
            const bool atAnEnd = pattern.isEmpty() || i + 1 == codePoints.size();
            pattern += Blank + (atAnEnd ? u"*"_s : u"+"_s);
            continue;
        }
        const QString character = QString::fromUcs4(&c, 1);
        QStringList forms {QRegularExpression::escape(character)};
        QString percent;
        for (const char byte : character.toUtf8())
            percent += u"%(?i:%1)"_s.arg(uint(quint8(byte)), 2, 16, QChar(u'0'));
        forms.append(percent);
        forms.append(u"&#0*%1;"_s.arg(uint(c)));
        forms.append(u"&#(?i:x)0*(?i:%1);"_s.arg(uint(c), 0, 16));
        static const QHash<char32_t, QString> entities {
            {U'&', u"&amp;"_s}, {U'<', u"&lt;"_s}, {U'>', u"&gt;"_s}, {U'"', u"&quot;"_s}, {U'\'', u"&apos;"_s}};
        if (entities.contains(c))
            forms.append(entities.value(c));
        pattern += u"(?:"_s + forms.join(u'|') + u')';
    }
    return pattern;
}

// Matches `secret` where it stands on its own, not inside a longer word: a one-letter password must not wipe
// every such letter out of the line, and "demo" as the password still hides "demo" as the login. Nothing for a
// blank secret.
std::optional<QRegularExpression> standalonePattern(const QString &secret)
{
    if (secret.trimmed().isEmpty())
        return std::nullopt;
    return QRegularExpression(u"(?<![\\p{L}\\p{N}])"_s + secretPattern(secret) + u"(?![\\p{L}\\p{N}])"_s);
}

} // namespace

DiagnosticReport::DiagnosticReport(QTextStream &out)
    : m_out(out)
{
}

void DiagnosticReport::addSecret(const QString &secret)
{
    if (secret.isEmpty() || m_secrets.contains(secret))
        return;
    m_secrets.append(secret);
    // Compiled once: a pattern costs far more to build than to run on a line.
    if (std::optional<QRegularExpression> pattern = standalonePattern(secret))
        m_secretMasks.append({std::move(*pattern), PasswordMask});
}

void DiagnosticReport::setSessionToken(const QString &token)
{
    m_tokenMask.reset();
    if (std::optional<QRegularExpression> pattern = standalonePattern(token))
        m_tokenMask = Mask {std::move(*pattern), maskedToken(token)};
}

void DiagnosticReport::line(const QString &text)
{
    // Flushed line by line, so that a step that hangs shows how far the run came. Cut after the secrets are masked,
    // so that no cut leaves part of one.
    m_out << Platform::boundedText(redacted(text)) << Qt::endl;
}

void DiagnosticReport::passed(const QString &label, qint64 milliseconds, const QString &detail)
{
    QString text = u"%1 : OK (%2 ms)"_s.arg(label, QString::number(milliseconds));
    if (!detail.isEmpty())
        text += u" ; "_s + detail;
    line(text);
}

void DiagnosticReport::failed(const QString &label, qint64 milliseconds)
{
    line(u"%1 : ÉCHEC (%2 ms)"_s.arg(label, QString::number(milliseconds)));
}

int DiagnosticReport::finish(DiagnosticStatus status, const QString &reason)
{
    const QString outcome = status == DiagnosticStatus::Passed ? u"Résultat : "_s : u"Échec : "_s;
    line(outcome + oneLine(reason));
    return int(status);
}

QString DiagnosticReport::redacted(const QString &text) const
{
    QString result = text;
    if (m_tokenMask)
        result.replace(m_tokenMask->pattern, m_tokenMask->replacement);
    for (const Mask &mask : m_secretMasks)
        result.replace(mask.pattern, mask.replacement);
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
    return text.simplified();
}

QString DiagnosticReport::displayedAddress(const QString &url)
{
    const QUrl parsed(url);
    if (!parsed.isValid() || parsed.password().isEmpty())
        return url;
    return parsed.adjusted(QUrl::RemovePassword).toString();
}
