// ConfigurateurZembrel tests: a 50 MB quote that the killed writer and the suite that kills it both know.
// SPDX-License-Identifier: MIT
#pragma once

#include <QByteArray>
#include <QString>

namespace LargeQuote {

inline constexpr int Lines = 1000 * 1000;

// About 50 MB: a declaration, then one line of an option repeated, with an accent, then the end.
inline QString text()
{
    QString quote = QStringLiteral("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<devis ref=\"DEV-50\">\n");
    const QString line = QStringLiteral("<option code=\"A12\">Hublot cr\u00e8me rectangulaire</option>\n");
    quote.reserve(quote.size() + Lines * line.size() + 16);
    for (int i = 0; i < Lines; ++i)
        quote += line;
    quote += QStringLiteral("</devis>");
    return quote;
}

// The hand-off file that holds it, in a UTF-8 locale.
inline QByteArray fileBytes()
{
    return text().toUtf8() + "\r\n";
}

} // namespace LargeQuote
