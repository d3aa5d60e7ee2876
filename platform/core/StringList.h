// ConfigurateurZembrel: a list of text lines saved to a file in the system's 8-bit code page.
// SPDX-License-Identifier: MIT
#pragma once

#include "platform/core/HandOffWrite.h"
#include "platform/core/TextForms.h"

#include <QStringList>

class TStringList
{
public:
    void Add(const UnicodeString &item) { m_items.append(item); }
    int Count() const { return static_cast<int>(m_items.size()); }

    // Every item in the 8-bit code page followed by CR LF, nothing else, by the hand-off file's rules
    // (HandOffWrite.h).
    void SaveToFile(const UnicodeString &fileName) const;

private:
    QStringList m_items;
};
