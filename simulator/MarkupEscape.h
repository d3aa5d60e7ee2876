// ConfigurateurZembrel local platform: the one escaper of text put into the platform's HTML and XML.
// SPDX-License-Identifier: MIT
#pragma once

#include <QtCore/QString>
#include <QtCore/QStringView>

// '&', '<' and '>' are escaped everywhere. The two forms differ in one character class each, for one reason each.
namespace MarkupEscape {

// Text and attribute values of the pages, and XML attribute values: the quotes too ('"' as &quot;, '\'' as &#39;),
// so that a value may stand between either kind.
QString value(QStringView text);

// XML character data that must come back exactly as written: '\r' too (as &#13;), which a parser would otherwise
// read as '\n'. Quotes need nothing in character data and stay as they are.
QString characterData(QStringView text);

} // namespace MarkupEscape
