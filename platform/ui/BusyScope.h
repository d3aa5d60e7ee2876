// ConfigurateurZembrel: what a form does while a blocking call runs inside one of its handlers.
// SPDX-License-Identifier: MIT
#pragma once

#include "platform/core/BlockingWait.h"

#include <QCursor>
#include <QList>
#include <QObject>
#include <QPointer>
#include <QWidget>

class QEventLoop;

// While it lives: the wait cursor over the form, the given controls disabled, no control holding the keyboard
// focus, no user input but the pointer's to the controls that stay usable (the way out); painting goes on. Closing the
// form meanwhile (the close box, Alt+F4, a way-out button) is let through: the user has left, the blocking call in
// progress ends at once and end() raises EAbort, so that the handler does nothing more. Input that arrived meanwhile is
// dealt with before the scope ends, so that a click made during the call is not replayed afterwards.
class BusyScope : public QObject
{
    Q_OBJECT
public:
    BusyScope(QWidget *form, const QList<QWidget *> &disabled, const QList<QWidget *> &usable = {});
    ~BusyScope() override;

    BusyScope(const BusyScope &) = delete;
    BusyScope &operator=(const BusyScope &) = delete;

    // Delivers the input that queued up during the call, then raises EAbort when the user left meanwhile.
    void end();
    bool left() const { return m_left; }

    // Runs the nested loop of a blocking call until it quits, or at once when the user leaves the busy form. Without
    // a busy form, user input waits until the call has ended. The outermost scope installs it as the blocking wait
    // of the core while it lives.
    static void exec(QEventLoop &loop);
    // Between the steps of long work without a nested loop: lets the user's input through as exec() does, and
    // answers false once the user has left the busy form. The outermost scope installs it as the core's work check.
    static bool stillWanted();

Q_SIGNALS:
    void leaving();

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    bool isUsable(const QWidget *widget) const;

    struct Cursor
    {
        QPointer<QWidget> widget;
        bool ownCursor; // set on the widget itself, not inherited
        QCursor cursor;
    };
    void setCursor(QWidget *widget, Qt::CursorShape shape);

    QPointer<QWidget> m_form;
    QPointer<QWidget> m_focus; // disabling a control takes the focus away: it comes back afterwards
    QList<std::pair<QPointer<QWidget>, bool>> m_controls; // with their state before
    QList<QPointer<QWidget>> m_usable;
    QList<Cursor> m_cursors; // as they were before
    BusyScope *m_outer = nullptr;
    Platform::BlockingWait m_previousWait; // of the outermost scope only
    Platform::WorkCheck m_previousCheck; // of the outermost scope only
    bool m_left = false;
};
