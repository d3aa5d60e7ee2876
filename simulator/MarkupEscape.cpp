// ConfigurateurZembrel local platform: the one escaper of text put into the platform's HTML and XML.
// SPDX-License-Identifier: MIT
#include "simulator/MarkupEscape.h"

using namespace Qt::Literals::StringLiterals;

namespace {

// Copies text character by character, replacing markup characters with entities; both public
// functions share this one pass and only choose the Form. Each input character is looked at once,
// so the '&' of an entity just written is not escaped again. Text that arrives already escaped is
// escaped a second time, "&lt;" becoming "&amp;lt;".
enum class Form { Value, CharacterData };

QString escape(QStringView text, Form form)
{
    QString escaped;
    // The spare eighth only saves reallocations; the string still grows when more is needed.
    escaped.reserve(text.size() + text.size() / 8);
    for (const QChar c : text) {
        switch (c.unicode()) {
        case u'&':
            escaped += u"&amp;"_s;
            break;
        case u'<':
            escaped += u"&lt;"_s;
            break;
        case u'>':
            escaped += u"&gt;"_s;
            break;
        case u'"':
            escaped += form == Form::Value ? u"&quot;"_s : u"\""_s;
            break;
        case u'\'':
            escaped += form == Form::Value ? u"&#39;"_s : u"'"_s;
            break;
        case u'\r':
            escaped += form == Form::CharacterData ? u"&#13;"_s : u"\r"_s;
            break;
        default:
            escaped += c;
            break;
        }
    }
    return escaped;
}

} // namespace

namespace MarkupEscape {

QString value(QStringView text)
{
    return escape(text, Form::Value);
}

QString characterData(QStringView text)
{
    return escape(text, Form::CharacterData);
}

} // namespace MarkupEscape
