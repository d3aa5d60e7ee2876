// ConfigurateurZembrel: the simple message box and the error report.
// SPDX-License-Identifier: MIT
#include "platform/ui/Dialogs.h"

#include "platform/core/BoundedText.h"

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

// The window a box belongs to: the active one, else the program's visible main window (a window manager may
// not have activated it yet when its activation handler shows a box).
QWidget *ownerWindow()
{
    if (QWidget *active = QApplication::activeWindow())
        return active;
    const QWidgetList windows = QApplication::topLevelWidgets();
    for (QWidget *window : windows) {
        if (window->isVisible() && window->windowType() == Qt::Window)
            return window;
    }
    return nullptr;
}

void showBox(MessageKind kind, const UnicodeString &fullText)
{
    // An error's text may carry what a service sent, megabytes of it.
    const UnicodeString text = boundedText(fullText);
    const UnicodeString title = messageBoxTitle();
    if (const MessageBoxHook &hook = installedHook()) {
        hook(kind, title, text);
        return;
    }
    // Over the program's window, so that the box is centred on the dialog and modal to it.
    QMessageBox box(kind == MessageKind::Error ? QMessageBox::Critical : QMessageBox::NoIcon, title, text,
        QMessageBox::Ok, ownerWindow());
    box.setTextFormat(Qt::PlainText);
    // An address or an error's detail can be selected and copied.
    box.setTextInteractionFlags(Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard);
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
