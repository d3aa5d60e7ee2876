// ConfigurateurZembrel diagnostics: the lines that the tool prints, one per step, with nothing secret in them.
// SPDX-License-Identifier: MIT
#pragma once

#include "diag/SecretMask.h"

#include <QJsonArray>
#include <QString>
#include <QStringList>

#include <optional>
#include <vector>

class QTextStream;

// Exit statuses of the tool.
enum class DiagnosticStatus {
    Passed = 0,
    ConfigurationUnusable = 1,
    ServiceFailed = 2,
    HandOffUnusable = 3,
};

// How the report is printed: a line per step as it ends, or the same lines as one JSON document at the end, for a
// host that logs it.
enum class ReportFormat {
    Lines,
    Json,
};

class DiagnosticReport
{
public:
    explicit DiagnosticReport(QTextStream &out, ReportFormat format = ReportFormat::Lines);

    // Secrets that no line may carry: a password is masked wherever it stands as a word of its own, the
    // session token is cut to its first characters.
    void addSecret(const QString &secret);
    void setSessionToken(const QString &token);

    void line(const QString &text);
    // "label : OK (n ms)", then the detail when there is one.
    void passed(const QString &label, qint64 milliseconds, const QString &detail = QString());
    void failed(const QString &label, qint64 milliseconds, const QString &detail = QString());
    // Prints the last line, the outcome in one sentence (in JSON form, the whole document), and returns the exit
    // status.
    int finish(DiagnosticStatus status, const QString &reason);

    // `text` with every secret masked. May raise on a text too large to be searched: line() then prints a notice
    // instead, never the text.
    QString redacted(const QString &text) const;

    // The first characters of a token, enough to compare two runs and too few to reuse it.
    static QString maskedToken(const QString &token);
    // Messages of the service or the transport may span lines; the report keeps one line per step.
    static QString oneLine(const QString &text);
    // An address as it may be shown: without the password of its user part.
    static QString displayedAddress(const QString &url);

private:
    // `text` as it may be shown: secrets masked, controls written out, cut to one readable line.
    QString shown(const QString &text) const;
    void step(const QString &label, bool ok, qint64 milliseconds, const QString &detail);
    void print(const QString &text);

    QTextStream &m_out;
    ReportFormat m_format;
    QJsonArray m_lines; // the JSON form's, until the end
    QStringList m_secrets;
    std::vector<SecretMask> m_secretMasks; // in the order the secrets came
    std::optional<SecretMask> m_tokenMask;
};
