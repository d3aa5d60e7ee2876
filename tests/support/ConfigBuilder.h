// ConfigurateurZembrel tests: the configuration file a host writes, built key by key.
// SPDX-License-Identifier: MIT
#pragma once

#include <QByteArray>
#include <QList>
#include <QUrl>

#include <utility>

/**
 * A complete file for the demo account to begin with: version 1, supplier code AF, account DEMO, user demo,
 * password demo, no mode (creation), no quote, no service address. Sections and keys come out in the order they
 * were first set, with Windows line ends.
 */
class ConfigBuilder
{
public:
    ConfigBuilder();

    // Sets the key, in place when it is there already.
    ConfigBuilder &set(const QByteArray &section, const QByteArray &key, const QByteArray &value);
    ConfigBuilder &remove(const QByteArray &section, const QByteArray &key);

    // Shorthands for the keys the suites change most.
    ConfigBuilder &version(const QByteArray &value) { return set("General", "Version", value); }
    ConfigBuilder &modeInsert(const QByteArray &value) { return set("General", "ModeInsert", value); }
    ConfigBuilder &account(const QByteArray &compte, const QByteArray &identifiant, const QByteArray &motDePasse);
    ConfigBuilder &password(const QByteArray &value) { return set("Utilisateur", "MotDePasse", value); }
    ConfigBuilder &quote(const QByteArray &devisId, const QByteArray &devisRef);
    ConfigBuilder &endpoint(const QUrl &url) { return set("Service", "Adresse", url.toEncoded()); }

    QByteArray bytes() const;

private:
    struct Section
    {
        QByteArray name;
        QList<std::pair<QByteArray, QByteArray>> keys;
    };
    QList<Section> m_sections;
};
