// ConfigurateurZembrel tests: the configuration file a host writes, built key by key.
// SPDX-License-Identifier: MIT
#include "tests/support/ConfigBuilder.h"

#include <algorithm>
#include <iterator>

// Keeps sections and their key/value pairs in lists and writes them out as INI text. The
// constructor and the shorthands all go through set(), so a key set a second time keeps its place.
// bytes() renders the current state without changing it, so a test can take a file, alter the
// builder and take another.
ConfigBuilder::ConfigBuilder()
{
    version("1");
    set("General", "FnsCode", "AF");
    account("DEMO", "demo", "demo");
}

ConfigBuilder &ConfigBuilder::set(const QByteArray &section, const QByteArray &key, const QByteArray &value)
{
    auto in = std::find_if(m_sections.begin(), m_sections.end(), [&](const Section &s) { return s.name == section; });
    if (in == m_sections.end()) {
        // The append may move the list's storage, so the iterator is taken again from the new end.
        m_sections.append({section, {}});
        in = std::prev(m_sections.end());
    }
    for (auto &[name, stored] : in->keys) {
        if (name == key) {
            stored = value;
            return *this;
        }
    }
    in->keys.append({key, value});
    return *this;
}

ConfigBuilder &ConfigBuilder::remove(const QByteArray &section, const QByteArray &key)
{
    for (Section &s : m_sections) {
        // A section that loses its last key stays in the list, and bytes() still writes its [name]
        // line.
        if (s.name == section)
            s.keys.removeIf([&](const auto &entry) { return entry.first == key; });
    }
    return *this;
}

ConfigBuilder &ConfigBuilder::account(
    const QByteArray &compte, const QByteArray &identifiant, const QByteArray &motDePasse)
{
    set("Utilisateur", "Compte", compte);
    set("Utilisateur", "Identifiant", identifiant);
    return password(motDePasse);
}

ConfigBuilder &ConfigBuilder::quote(const QByteArray &devisId, const QByteArray &devisRef)
{
    set("Update", "DevisId", devisId);
    return set("Update", "DevisRef", devisRef);
}

QByteArray ConfigBuilder::bytes() const
{
    QByteArray text;
    for (const Section &section : m_sections) {
        text += '[' + section.name + "]\r\n";
        // Nothing is escaped: a line break inside a value would start a new line of the file.
        for (const auto &[key, value] : section.keys)
            text += key + '=' + value + "\r\n";
    }
    return text;
}
