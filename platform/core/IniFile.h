// ConfigurateurZembrel: reader of configuration files in the Windows INI format.
// SPDX-License-Identifier: MIT
#pragma once

#include "platform/core/TextForms.h"

#include <QByteArray>
#include <QHash>
#include <QList>
#include <QString>
#include <QStringList>
#include <QStringView>

#include <optional>
#include <utility>

// Fixed French texts of the reader, in one place.
namespace IniFileTexts {
// %1: the path, %2: the reason.
inline constexpr QStringView CannotRead = u"Impossible de lire le fichier de configuration « %1 » : %2.";
inline constexpr QStringView ReasonFolder = u"c'est un dossier";
inline constexpr QStringView ReasonNotRegularFile = u"ce n'est pas un fichier ordinaire";
inline constexpr QStringView ReasonAccessDenied = u"accès refusé";
// %1: the limit in mebibytes.
inline constexpr QStringView ReasonTooLarge = u"le fichier dépasse la taille admise de %1 Mo";
inline constexpr QStringView ReasonReadError = u"erreur de lecture";
} // namespace IniFileTexts

// The sections and keys of one INI text. Names match without regard to ASCII letter case; the first
// occurrence of a section, and within it of a key, is the one that counts.
class IniDocument
{
public:
    // The value of a key, or nothing when the section or the key is absent.
    std::optional<QString> value(QStringView section, QStringView key) const;
    bool contains(QStringView section, QStringView key) const { return value(section, key).has_value(); }

    // Section names as first spelled, in file order.
    QStringList sectionNames() const;
    // Key names of a section as first spelled, in file order.
    QStringList keyNames(QStringView section) const;

private:
    struct Section
    {
        QString name;
        QList<std::pair<QString, QString>> entries; // key as spelled, value
        QHash<QString, qsizetype> index; // folded key -> position in entries
    };

    const Section *findSection(QStringView name) const;

    QList<Section> m_sections;
    QHash<QString, qsizetype> m_index; // folded section name -> position in m_sections

    friend IniDocument parseIniText(QStringView text);
};

// Bytes to text: a UTF-8 byte-order mark means UTF-8, a UTF-16 mark (either order) means UTF-16,
// anything else is the system's 8-bit code page. Never fails: bytes that do not decode become U+FFFD.
QString decodeIniBytes(const QByteArray &bytes);
// Pure parsers, with no file access, so that any input can be fed to them.
IniDocument parseIniText(QStringView text);
IniDocument parseIni(const QByteArray &bytes);

// Largest file the reader takes: a configuration file is a few hundred bytes, and a bound keeps a wrong
// path (a disk image, a log) from exhausting memory.
inline constexpr qint64 IniFileMaxBytes = qint64(64) * 1024 * 1024;

class TIniFile
{
public:
    // Reads the whole file at once. A path at which nothing exists gives an empty document, so every read
    // yields its default; a path that exists but cannot be read raises an Exception naming the path.
    explicit TIniFile(const UnicodeString &fileName);
    ~TIniFile();

    TIniFile(const TIniFile &) = delete;
    TIniFile &operator=(const TIniFile &) = delete;

    UnicodeString ReadString(
        const UnicodeString &section, const UnicodeString &ident, const UnicodeString &defaultValue) const;
    // "0" reads as false and any other integer as true; "true" and "false" in any letter case are taken
    // too; any other text, an empty value included, yields the default.
    bool ReadBool(const UnicodeString &section, const UnicodeString &ident, bool defaultValue) const;

    const UnicodeString &FileName() const { return m_fileName; }

    // Number of readers constructed in this process, attempts that raised included. Tests compare it
    // before and after a call to prove that the call never created a reader.
    static int constructionCount();

private:
    UnicodeString m_fileName;
    IniDocument m_document;
};

// The Boolean reading of TIniFile::ReadBool on a bare text: nothing when the text is neither an integer
// nor "true"/"false".
std::optional<bool> parseIniBool(QStringView text);
