// ConfigurateurZembrel diagnostics: the lines that the tool prints, one per step, with nothing secret in them.
// SPDX-License-Identifier: MIT
#include "DiagnosticReport.h"

#include "BoundedText.h"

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
    = u"(ligne non affichée : les secrets qu'elle pourrait contenir n'ont pas pu y être masqués)"_s;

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

void DiagnosticReport::line(const QString &text)
{
    // Cut after the secrets are masked, so that no cut leaves part of one. What a service wrote may hold terminal
    // commands: they are printed as text.
    QString shown;
    try {
        shown = Platform::boundedText(Platform::escapedControls(redacted(text)));
    } catch (const std::exception &) {
        shown = Unmaskable;
    }
    // Flushed line by line, so that a step that hangs shows how far the run came.
    m_out << shown << Qt::endl;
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
    return text.simplified();
}

QString DiagnosticReport::displayedAddress(const QString &url)
{
    const QUrl parsed(url);
    if (!parsed.isValid() || parsed.password().isEmpty())
        return url;
    return parsed.adjusted(QUrl::RemovePassword).toString();
}
