// ConfigurateurZembrel: the program's visual styles.
// SPDX-License-Identifier: MIT
#pragma once

#include "platform/core/TextForms.h"

// A style is carried in the resources under its name, in ":/styles/<name>/": style.json names the Qt base
// style and its palette, style.qss the style sheet laid over it.
class TStyleManager
{
public:
    // Applies the named style to every window of the program. On failure it keeps the look there was and,
    // with showErrorDialog, tells the user why in a message box.
    static bool TrySetStyle(const UnicodeString &name, bool showErrorDialog = true);

    // Name of the style TrySetStyle last applied to the running application; empty for the default look.
    static UnicodeString ActiveStyleName();
};

// The fixed texts of the style manager, in one place: the message shown on failure, and its reasons.
namespace StyleManagerTexts {
UnicodeString failure(const UnicodeString &name, const UnicodeString &reason);
UnicodeString noWindows();
UnicodeString notInResources();
UnicodeString unreadableDescription(const UnicodeString &error, qsizetype offset);
UnicodeString noBaseStyle();
UnicodeString noStyleSheet();
UnicodeString baseStyleUnavailable(const UnicodeString &baseStyle);
UnicodeString unknownColourRole(const UnicodeString &role);
UnicodeString unreadableColour(const UnicodeString &role);
} // namespace StyleManagerTexts
