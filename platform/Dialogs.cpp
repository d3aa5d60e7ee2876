// ConfigurateurZembrel: the simple message box and the error report.
// SPDX-License-Identifier: MIT
#include "Dialogs.h"

#include <QApplication>
#include <QMessageBox>

#include <utility>

namespace Platform {

namespace {

MessageBoxHook &installedHook()
{
    static MessageBoxHook hook;
    return hook;
}

void showBox(MessageKind kind, const UnicodeString &text)
{
    const UnicodeString title = messageBoxTitle();
    if (const MessageBoxHook &hook = installedHook()) {
        hook(kind, title, text);
        return;
    }
    // Over the active window, so that the box is centred on the dialog and modal to it.
    QMessageBox box(kind == MessageKind::Error ? QMessageBox::Critical : QMessageBox::NoIcon, title, text,
        QMessageBox::Ok, QApplication::activeWindow());
    box.setTextFormat(Qt::PlainText);
    box.exec();
}

} // namespace

MessageBoxHook setMessageBoxHook(MessageBoxHook hook)
{
    return std::exchange(installedHook(), std::move(hook));
}

void showErrorMessage(const UnicodeString &text)
{
    showBox(MessageKind::Error, text);
}

UnicodeString messageBoxTitle()
{
    return QGuiApplication::applicationDisplayName();
}

} // namespace Platform

void ShowMessage(const UnicodeString &text)
{
    Platform::showBox(Platform::MessageKind::Message, text);
}
