// ConfigurateurZembrel: a list of text lines saved to a file in the system's 8-bit code page.
// SPDX-License-Identifier: MIT
#include "platform/core/StringList.h"

void TStringList::SaveToFile(const UnicodeString &fileName) const
{
    Platform::writeHandOffFile(fileName, m_items);
}
