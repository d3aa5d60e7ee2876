// ConfigurateurZembrel diagnostics: what in a configuration file the connector reads otherwise than its writer meant,
// and how to fix it.
// SPDX-License-Identifier: MIT
#pragma once

#include <QByteArray>
#include <QString>
#include <QStringList>

#include <optional>

struct ConfigFindings
{
    QStringList warnings; // one line each, "Attention : …"
    std::optional<QString> modeInsertText; // General/ModeInsert as written, when present
};

// Reads the bytes of a configuration file as the connector's reader does and says what would surprise its writer:
// a section or key name close to an expected one, a key in the wrong section, a ModeInsert that means neither
// creating nor reopening, accented characters saved as UTF-8 without a byte-order mark. Never names a value.
ConfigFindings findConfigProblems(const QByteArray &bytes);

// Why Service/Adresse is refused: the rule that `address` breaks.
QString brokenAddressRule(const QString &address);
