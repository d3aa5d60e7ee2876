// ConfigurateurZembrel fuzz target: the INI reader on any bytes, with the properties its readers rely on.
// SPDX-License-Identifier: MIT
#include "platform/core/IniFile.h"

#include <QByteArray>
#include <QString>

#include <cstdint>
#include <cstdio>
#include <cstdlib>

using namespace Qt::Literals::StringLiterals;

namespace {

// A broken property is a finding like a crash: libFuzzer keeps the input that led to it.
void require(bool condition, const char *what)
{
    if (!condition) {
        std::fprintf(stderr, "INI property broken: %s\n", what);
        std::abort();
    }
}

// The document written back as INI text: quotes keep a value's blanks and quotes, and every name is one the
// reader took from a line of its own, so reading this text again must give the same document.
QString written(const IniDocument &document)
{
    QString out;
    for (const QString &section : document.sectionNames()) {
        out += u'[' + section + u"]\r\n"_s;
        for (const QString &key : document.keyNames(section))
            out += key + u"=\""_s + document.value(section, key).value_or(QString()) + u"\"\n"_s;
    }
    return out;
}

bool sameDocument(const IniDocument &a, const IniDocument &b)
{
    if (a.sectionNames() != b.sectionNames())
        return false;
    for (const QString &section : a.sectionNames()) {
        if (a.keyNames(section) != b.keyNames(section))
            return false;
        for (const QString &key : a.keyNames(section)) {
            if (a.value(section, key) != b.value(section, key))
                return false;
        }
    }
    return true;
}

// Changes ASCII letters only: the reader folds no other letter, so only these must match in any case.
QString asciiCase(QString text, bool upper)
{
    for (QChar &c : text) {
        const char16_t u = c.unicode();
        if (upper && u >= u'a' && u <= u'z')
            c = QChar(u - (u'a' - u'A'));
        else if (!upper && u >= u'A' && u <= u'Z')
            c = QChar(u + (u'a' - u'A'));
    }
    return text;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const QByteArray bytes = QByteArray::fromRawData(reinterpret_cast<const char *>(data), qsizetype(size));
    const IniDocument document = parseIni(bytes);

    for (const QString &section : document.sectionNames()) {
        // Section names match without regard to ASCII case, with blanks around ignored.
        require(
            document.keyNames(asciiCase(section, true)) == document.keyNames(section), "section found in upper case");
        require(document.keyNames(u" \t"_s + section + u'\t') == document.keyNames(section),
            "section found with blanks around");
        for (const QString &key : document.keyNames(section)) {
            const std::optional<QString> value = document.value(section, key);
            require(value.has_value(), "listed key has a value");
            require(!value->contains(u'\n') && !value->contains(u'\r'), "value on one line");
            require(document.value(asciiCase(section, false), asciiCase(key, true)) == value,
                "key found in any ASCII case");
            // Whatever the text, the Boolean reading answers or declines, and "0" style texts are false.
            const std::optional<bool> flag = parseIniBool(*value);
            if (flag && *value == u"0"_s)
                require(!*flag, "zero reads as false");
        }
    }
    require(sameDocument(document, parseIniText(written(document))), "document read back from its INI text");
    return 0;
}
