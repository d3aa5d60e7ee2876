// ConfigurateurZembrel tests: records the message boxes and the URLs the program would show and open.
// SPDX-License-Identifier: MIT
#pragma once

#include "platform/ui/Dialogs.h"
#include "platform/ui/Shell.h"

#include <QList>
#include <QStringList>

#include <functional>
#include <utility>

// While alive, every message box goes to `boxes` instead of the screen; `onBox` may act on each one (close
// a window, throw) as the user's answer would.
class MessageCapture
{
public:
    struct Box
    {
        Platform::MessageKind kind;
        QString title;
        QString text;
    };

    MessageCapture()
        : m_previous(Platform::setMessageBoxHook(
            [this](Platform::MessageKind kind, const UnicodeString &title, const UnicodeString &text) {
                boxes.append({kind, title, text});
                if (onBox)
                    onBox(boxes.constLast());
            }))
    {
    }
    ~MessageCapture() { Platform::setMessageBoxHook(std::move(m_previous)); }
    MessageCapture(const MessageCapture &) = delete;
    MessageCapture &operator=(const MessageCapture &) = delete;

    QStringList texts() const
    {
        QStringList result;
        for (const Box &box : boxes)
            result.append(box.text);
        return result;
    }

    QList<Box> boxes;
    std::function<void(const Box &)> onBox;

private:
    Platform::MessageBoxHook m_previous;
};

// While alive, every URL handed to the shell goes to `urls`; `answer` is what the shell reports.
class ShellCapture
{
public:
    ShellCapture()
        : m_previous(Platform::setShellOpenHook([this](const AnsiString &url) {
            urls.append(url);
            return answer;
        }))
    {
    }
    ~ShellCapture() { Platform::setShellOpenHook(std::move(m_previous)); }
    ShellCapture(const ShellCapture &) = delete;
    ShellCapture &operator=(const ShellCapture &) = delete;

    QList<AnsiString> urls;
    bool answer = true;

private:
    Platform::ShellOpenHook m_previous;
};
