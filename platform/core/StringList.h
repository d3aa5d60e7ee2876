// ConfigurateurZembrel: a list of text lines saved to a file in the system's 8-bit code page.
// SPDX-License-Identifier: MIT
#pragma once

#include "TextForms.h"

#include <QStringList>

class TStringList
{
public:
    void Add(const UnicodeString &item) { m_items.append(item); }
    int Count() const { return static_cast<int>(m_items.size()); }

    // Every item in the 8-bit code page followed by CR LF, nothing else. A file in a folder that takes new files is
    // replaced atomically: a write that fails leaves the earlier file exactly as it was. A file in a folder that
    // takes none, or named through a symbolic link, is rewritten in place. A folder, pipe or device, and a link to
    // nothing, are refused. No temporary file is left. Raises Exception on failure.
    void SaveToFile(const UnicodeString &fileName) const;

private:
    QStringList m_items;
};

namespace StringListTexts {
UnicodeString cannotWrite(const UnicodeString &fileName, const UnicodeString &reason);
UnicodeString notARegularFile();
UnicodeString danglingLink();
// The disk did not confirm that it holds what was written.
UnicodeString syncFailed(const UnicodeString &reason);
// A rewrite in place that failed, and whose undoing failed too.
UnicodeString damaged(const UnicodeString &reason, const UnicodeString &restoreReason);
} // namespace StringListTexts
