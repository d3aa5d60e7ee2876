// ConfigurateurZembrel local platform: the user accounts that may log in.
// SPDX-License-Identifier: MIT
#pragma once

#include <QtCore/QList>
#include <QtCore/QString>

struct PlatformAccount
{
    QString compte; // the account reference, loginR
    QString identifiant; // the user's login, loginU
    QString motDePasse; // passU
};

// Accounts file, INI text in UTF-8: one section per user, the section name being free text.
//
//   ; lines starting with ';' or '#' are comments
//   [demo]
//   compte=DEMO
//   identifiant=demo
//   motdepasse=demo
//
// Key names are case-insensitive. A value is everything after the first '=', without the spaces around it: it may
// hold ';', '#', '=' or '%' as they stand, nothing is interpreted. A section needs all three keys.
class PlatformAccounts
{
public:
    static PlatformAccount demoAccount();

    // Reads a file; on failure returns false and sets *error to a French sentence naming the file and the line.
    static bool readFile(const QString &path, QList<PlatformAccount> *accounts, QString *error);
    static bool parse(const QByteArray &text, QList<PlatformAccount> *accounts, QString *error);
};
