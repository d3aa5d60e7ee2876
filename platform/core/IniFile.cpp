// ConfigurateurZembrel: reader of configuration files in the Windows INI format.
// SPDX-License-Identifier: MIT
#include "platform/core/IniFile.h"

#include "platform/core/Exception.h"

#include <QFile>
#include <QFileInfo>
#include <QStringDecoder>

using namespace Qt::Literals::StringLiterals;

namespace {

int s_constructionCount = 0;

bool isBlank(QChar c)
{
    return c == u' ' || c == u'\t';
}

QStringView trimBlanks(QStringView text)
{
    qsizetype begin = 0;
    qsizetype end = text.size();
    while (begin < end && isBlank(text[begin]))
        ++begin;
    while (end > begin && isBlank(text[end - 1]))
        --end;
    return text.sliced(begin, end - begin);
}

// Names compare without regard to ASCII letter case only: other letters compare exactly, whatever the
// locale, so that a name never matches differently from one machine to the next.
QString foldAscii(QStringView name)
{
    QString folded = name.toString();
    for (QChar &c : folded) {
        if (c >= u'A' && c <= u'Z')
            c = QChar(c.unicode() + (u'a' - u'A'));
    }
    return folded;
}

// One pair of matching quotes around a value is taken off; a lone or unmatched quote is part of the value.
QStringView unquote(QStringView value)
{
    if (value.size() >= 2) {
        const QChar first = value.front();
        if ((first == u'"' || first == u'\'') && value.back() == first)
            return value.sliced(1, value.size() - 2);
    }
    return value;
}

bool allDigits(QStringView text, int base)
{
    if (text.isEmpty())
        return false;
    for (QChar c : text) {
        const char16_t u = c.unicode();
        const bool decimal = u >= u'0' && u <= u'9';
        const bool hex = (u >= u'a' && u <= u'f') || (u >= u'A' && u <= u'F');
        if (!(decimal || (base == 16 && hex)))
            return false;
    }
    return true;
}

[[noreturn]] void raiseCannotRead(const QString &path, const QString &reason)
{
    throw Exception(IniFileTexts::CannotRead.toString().arg(path, reason));
}

QString withDetail(QStringView reason, const QString &detail)
{
    if (detail.isEmpty())
        return reason.toString();
    return reason.toString() + u" ("_s + detail + u')';
}

QByteArray readConfigBytes(const QString &path)
{
    const QFileInfo info(path);
    if (!info.exists())
        return {};
    if (info.isDir())
        raiseCannotRead(path, IniFileTexts::ReasonFolder.toString());
    // A pipe or a device could block the open or never end.
    if (!info.isFile())
        raiseCannotRead(path, IniFileTexts::ReasonNotRegularFile.toString());
    if (info.size() > IniFileMaxBytes)
        raiseCannotRead(path, IniFileTexts::ReasonTooLarge.toString().arg(IniFileMaxBytes / (1024 * 1024)));

    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        // QFile reports a refused open as a plain open error; the permission test tells the two apart.
        const QStringView reason = info.isReadable() ? IniFileTexts::ReasonReadError : IniFileTexts::ReasonAccessDenied;
        raiseCannotRead(path, withDetail(reason, file.errorString()));
    }
    // Read one byte past the bound, so that a file that grew since the size test is still refused.
    QByteArray bytes = file.read(IniFileMaxBytes + 1);
    if (file.error() != QFileDevice::NoError)
        raiseCannotRead(path, withDetail(IniFileTexts::ReasonReadError, file.errorString()));
    if (bytes.size() > IniFileMaxBytes)
        raiseCannotRead(path, IniFileTexts::ReasonTooLarge.toString().arg(IniFileMaxBytes / (1024 * 1024)));
    return bytes;
}

} // namespace

const IniDocument::Section *IniDocument::findSection(QStringView name) const
{
    const auto it = m_index.constFind(foldAscii(trimBlanks(name)));
    return it == m_index.cend() ? nullptr : &m_sections[*it];
}

std::optional<QString> IniDocument::value(QStringView section, QStringView key) const
{
    const Section *found = findSection(section);
    if (!found)
        return std::nullopt;
    const auto it = found->index.constFind(foldAscii(trimBlanks(key)));
    if (it == found->index.cend())
        return std::nullopt;
    return found->entries[*it].second;
}

QStringList IniDocument::sectionNames() const
{
    QStringList names;
    names.reserve(m_sections.size());
    for (const Section &section : m_sections)
        names.append(section.name);
    return names;
}

QStringList IniDocument::keyNames(QStringView section) const
{
    QStringList names;
    if (const Section *found = findSection(section)) {
        names.reserve(found->entries.size());
        for (const auto &entry : found->entries)
            names.append(entry.first);
    }
    return names;
}

QString decodeIniBytes(const QByteArray &bytes)
{
    const auto startsWith = [&bytes](std::initializer_list<unsigned char> mark) {
        if (bytes.size() < qsizetype(mark.size()))
            return false;
        qsizetype i = 0;
        for (unsigned char b : mark) {
            if (static_cast<unsigned char>(bytes[i++]) != b)
                return false;
        }
        return true;
    };
    const auto decode = [&bytes](QStringConverter::Encoding encoding, qsizetype markSize) {
        QStringDecoder decoder(encoding, QStringConverter::Flag::Stateless);
        return QString(decoder(QByteArrayView(bytes).sliced(markSize)));
    };
    if (startsWith({0xEF, 0xBB, 0xBF}))
        return decode(QStringConverter::Utf8, 3);
    if (startsWith({0xFF, 0xFE}))
        return decode(QStringConverter::Utf16LE, 2);
    if (startsWith({0xFE, 0xFF}))
        return decode(QStringConverter::Utf16BE, 2);
    return QString::fromLocal8Bit(bytes);
}

IniDocument parseIniText(QStringView text)
{
    IniDocument document;
    // The section that keys go to; null before the first header and inside a repeated section, whose
    // keys the Windows format never reaches.
    IniDocument::Section *current = nullptr;

    qsizetype pos = 0;
    const qsizetype size = text.size();
    while (pos < size) {
        // CR LF, LF and a lone CR all end a line.
        qsizetype end = pos;
        while (end < size && text[end] != u'\n' && text[end] != u'\r')
            ++end;
        const QStringView line = trimBlanks(text.sliced(pos, end - pos));
        pos = end;
        if (pos < size && text[pos] == u'\r')
            ++pos;
        if (pos < size && text[pos] == u'\n')
            ++pos;

        if (line.isEmpty() || line.front() == u';' || line.front() == u'#')
            continue;

        if (line.front() == u'[') {
            const qsizetype close = line.lastIndexOf(u']');
            // A header without its bracket names nothing; the keys under it must not land in the section
            // before it.
            if (close < 0) {
                current = nullptr;
                continue;
            }
            const QStringView name = trimBlanks(line.sliced(1, close - 1));
            const QString folded = foldAscii(name);
            if (document.m_index.contains(folded)) {
                current = nullptr;
                continue;
            }
            document.m_index.insert(folded, document.m_sections.size());
            document.m_sections.append(IniDocument::Section {name.toString(), {}, {}});
            current = &document.m_sections.last();
            continue;
        }

        const qsizetype equals = line.indexOf(u'=');
        if (equals <= 0 || !current)
            continue;
        const QStringView key = trimBlanks(line.first(equals));
        if (key.isEmpty())
            continue;
        const QString folded = foldAscii(key);
        if (current->index.contains(folded))
            continue;
        // Everything after the first equals sign is the value, a ';' or '#' included: a password may hold one.
        const QStringView value = unquote(trimBlanks(line.sliced(equals + 1)));
        current->index.insert(folded, current->entries.size());
        current->entries.append({key.toString(), value.toString()});
    }
    return document;
}

IniDocument parseIni(const QByteArray &bytes)
{
    return parseIniText(decodeIniBytes(bytes));
}

std::optional<bool> parseIniBool(QStringView text)
{
    text = trimBlanks(text);
    if (text.compare(u"true", Qt::CaseInsensitive) == 0)
        return true;
    if (text.compare(u"false", Qt::CaseInsensitive) == 0)
        return false;

    QStringView digits = text;
    if (!digits.isEmpty() && (digits.front() == u'+' || digits.front() == u'-'))
        digits = digits.sliced(1);
    int base = 10;
    if (digits.startsWith(u"0x", Qt::CaseInsensitive)) {
        digits = digits.sliced(2);
        base = 16;
    } else if (digits.startsWith(u'$')) {
        digits = digits.sliced(1);
        base = 16;
    }
    if (!allDigits(digits, base))
        return std::nullopt;
    // Any length: a zero written with many digits is still zero, and a long number is still not zero.
    for (QChar c : digits) {
        if (c != u'0')
            return true;
    }
    return false;
}

TIniFile::TIniFile(const UnicodeString &fileName)
    : m_fileName(fileName)
{
    ++s_constructionCount;
    m_document = parseIni(readConfigBytes(fileName));
}

TIniFile::~TIniFile() = default;

UnicodeString TIniFile::ReadString(
    const UnicodeString &section, const UnicodeString &ident, const UnicodeString &defaultValue) const
{
    return m_document.value(section, ident).value_or(defaultValue);
}

bool TIniFile::ReadBool(const UnicodeString &section, const UnicodeString &ident, bool defaultValue) const
{
    const std::optional<QString> text = m_document.value(section, ident);
    if (!text)
        return defaultValue;
    return parseIniBool(*text).value_or(defaultValue);
}

int TIniFile::constructionCount()
{
    return s_constructionCount;
}
