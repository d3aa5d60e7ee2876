// ConfigurateurZembrel: the simple message box and the error report.
// SPDX-License-Identifier: MIT
#pragma once

#include "platform/core/TextForms.h"

#include <functional>

// A modal box with the text and an OK button, titled with the application's name; returns when the user
// has closed it.
void ShowMessage(const UnicodeString &text);

namespace Platform {

enum class MessageKind {
    Message, // ShowMessage
    Error, // an error report (TApplication::ShowException, an error that left an event handler)
};

// Receives every box the program would show instead of the box itself; tests install one to read the
// texts without a modal loop. An empty hook means real message boxes.
using MessageBoxHook = std::function<void(MessageKind kind, const UnicodeString &title, const UnicodeString &text)>;

// Installs the hook and returns the one it replaces.
MessageBoxHook setMessageBoxHook(MessageBoxHook hook);

// The box of an error report: the error's text, a stop icon and an OK button.
void showErrorMessage(const UnicodeString &text);

// Title of every box: the application's display name.
UnicodeString messageBoxTitle();

} // namespace Platform
