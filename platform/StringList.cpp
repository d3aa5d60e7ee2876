// ConfigurateurZembrel: a list of text lines saved to a file in the system's 8-bit code page.
// SPDX-License-Identifier: MIT
#include "StringList.h"

#include "Exception.h"

#include <QSaveFile>

using namespace Qt::Literals::StringLiterals;

namespace StringListTexts {
UnicodeString cannotWrite(const UnicodeString &fileName, const UnicodeString &reason)
{
    return u"Impossible d'écrire le fichier « %1 » : %2"_s.arg(fileName, reason);
}
} // namespace StringListTexts

void TStringList::SaveToFile(const UnicodeString &fileName) const
{
    QSaveFile file(fileName);
    if (!file.open(QIODevice::WriteOnly))
        throw Exception(StringListTexts::cannotWrite(fileName, file.errorString()));
    for (const UnicodeString &item : m_items) {
        // The text and its line break written apart: joining them first would copy a 50 MB quote once more.
        const AnsiString line = TextForms::toAnsi(item);
        if (file.write(line) != line.size() || file.write("\r\n", 2) != 2) {
            const QString reason = file.errorString();
            file.cancelWriting();
            throw Exception(StringListTexts::cannotWrite(fileName, reason));
        }
    }
    // commit() misses a failure of its own final flush (a full disk) and would put a truncated file in place.
    if (!file.flush()) {
        const QString reason = file.errorString();
        file.cancelWriting();
        throw Exception(StringListTexts::cannotWrite(fileName, reason));
    }
    if (!file.commit())
        throw Exception(StringListTexts::cannotWrite(fileName, file.errorString()));
}
