// ConfigurateurZembrel diagnostics: the lines that the tool prints, one per step, with nothing secret in them.
// SPDX-License-Identifier: MIT
#include "DiagnosticReport.h"

#include <QRegularExpression>
#include <QTextStream>
#include <QUrl>

using namespace Qt::Literals::StringLiterals;

namespace {

const QString PasswordMask = u"********"_s;
// A token shorter than this is shown by its length only: a few characters of it would be most of it.
constexpr qsizetype TokenPrefixMinimumLength = 12;
constexpr qsizetype TokenPrefixLength = 4;

// Masks `secret` where it stands on its own, not inside a longer word: a one-letter password must not wipe
// every such letter out of the line, and "demo" as the password still hides "demo" as the login.
QString masked(const QString &text, const QString &secret, const QString &replacement)
{
    if (secret.isEmpty() || !text.contains(secret))
        return text;
    const QRegularExpression standalone(
        u"(?<![\\p{L}\\p{N}])"_s + QRegularExpression::escape(secret) + u"(?![\\p{L}\\p{N}])"_s);
    QString result = text;
    result.replace(standalone, replacement);
    return result;
}

} // namespace

DiagnosticReport::DiagnosticReport(QTextStream &out)
    : m_out(out)
{
}

void DiagnosticReport::addSecret(const QString &secret)
{
    if (!secret.isEmpty() && !m_secrets.contains(secret))
        m_secrets.append(secret);
}

void DiagnosticReport::setSessionToken(const QString &token)
{
    m_token = token;
}

void DiagnosticReport::line(const QString &text)
{
    // Flushed line by line, so that a step that hangs shows how far the run came.
    m_out << redacted(text) << Qt::endl;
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
    QString result = masked(text, m_token, maskedToken(m_token));
    for (const QString &secret : m_secrets)
        result = masked(result, secret, PasswordMask);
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
