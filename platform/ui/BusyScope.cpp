// ConfigurateurZembrel: what a form does while a blocking call runs inside one of its handlers.
// SPDX-License-Identifier: MIT
#include "platform/ui/BusyScope.h"

#include "platform/core/BlockingWait.h"
#include "platform/core/Exception.h"

#include <QApplication>
#include <QCloseEvent>
#include <QEventLoop>
#include <QKeyEvent>

#include <utility>

namespace {
BusyScope *currentScope = nullptr;
} // namespace

BusyScope::BusyScope(QWidget *form, const QList<QWidget *> &disabled, const QList<QWidget *> &usable)
    : m_form(form)
    , m_focus(QApplication::focusWidget())
    , m_outer(currentScope)
{
    // A control that is disabled hands the keyboard focus on to the next one, which may be the way out: a key
    // pressed again on the busy control would then leave the program. No control holds the focus meanwhile.
    if (form && m_focus && form->isAncestorOf(m_focus))
        m_focus->clearFocus();
    for (QWidget *control : disabled) {
        m_controls.append({control, control->isEnabled()});
        control->setEnabled(false);
    }
    // The wait cursor says that the form is busy; the way out keeps the pointer that says it can be clicked.
    if (form)
        setCursor(form, Qt::WaitCursor);
    for (QWidget *control : usable) {
        m_usable.append(control);
        setCursor(control, Qt::ArrowCursor);
    }
    qApp->installEventFilter(this);
    // The blocking calls made meanwhile wait through exec(), which lets the way out end them.
    if (!m_outer) {
        m_previousWait = Platform::setBlockingWait(&BusyScope::exec);
        m_previousCheck = Platform::setWorkCheck(&BusyScope::stillWanted);
    }
    currentScope = this;
}

BusyScope::~BusyScope()
{
    currentScope = m_outer;
    if (!m_outer) {
        Platform::setBlockingWait(std::move(m_previousWait));
        Platform::setWorkCheck(std::move(m_previousCheck));
    }
    // Deliver what queued up during the call while the filter still sorts it out.
    QCoreApplication::processEvents(QEventLoop::AllEvents);
    qApp->removeEventFilter(this);
    for (const Cursor &saved : std::as_const(m_cursors)) {
        if (!saved.widget)
            continue;
        if (saved.ownCursor)
            saved.widget->setCursor(saved.cursor);
        else
            saved.widget->unsetCursor();
    }
    for (const auto &[control, wasEnabled] : m_controls) {
        if (control)
            control->setEnabled(wasEnabled);
    }
    // Disabling a control moved the focus on: it goes back where it was, or, without a focus of its own before
    // the call (a call at the first show), to the first control, as it would have had no control been disabled.
    if (m_form && m_form->isVisible()) {
        QWidget *next = m_focus && m_form->isAncestorOf(m_focus) ? m_focus.data() : nullptr;
        for (auto it = m_controls.cbegin(); !next && it != m_controls.cend(); ++it) {
            if (it->first && it->first->isEnabled() && it->first->focusPolicy() != Qt::NoFocus)
                next = it->first;
        }
        if (next && next->isEnabled() && m_form->focusWidget() != next)
            next->setFocus(Qt::OtherFocusReason);
    }
}

void BusyScope::end()
{
    QCoreApplication::processEvents(QEventLoop::AllEvents);
    if (m_left)
        throw EAbort();
}

void BusyScope::exec(QEventLoop &loop)
{
    BusyScope *scope = currentScope;
    if (!scope) {
        // No busy form sorts the user's input out: none is taken during the call.
        loop.exec(QEventLoop::ExcludeUserInputEvents);
        return;
    }
    if (scope->m_left)
        return;
    const QMetaObject::Connection leave = connect(scope, &BusyScope::leaving, &loop, &QEventLoop::quit);
    loop.exec();
    disconnect(leave);
}

bool BusyScope::stillWanted()
{
    BusyScope *scope = currentScope;
    if (!scope)
        return true;
    // What the user did meanwhile goes through the filter, as during a blocking call: only the way out is taken.
    if (!scope->m_left)
        QCoreApplication::processEvents(QEventLoop::AllEvents);
    return !scope->m_left;
}

void BusyScope::setCursor(QWidget *widget, Qt::CursorShape shape)
{
    m_cursors.append({widget, widget->testAttribute(Qt::WA_SetCursor), widget->cursor()});
    widget->setCursor(shape);
}

bool BusyScope::isUsable(const QWidget *widget) const
{
    for (const QPointer<QWidget> &usable : m_usable) {
        if (usable && (usable == widget || usable->isAncestorOf(widget)))
            return true;
    }
    return false;
}

bool BusyScope::eventFilter(QObject *watched, QEvent *event)
{
    switch (event->type()) {
    case QEvent::MouseButtonPress:
    case QEvent::MouseButtonRelease:
    case QEvent::MouseButtonDblClick:
    case QEvent::KeyPress:
    case QEvent::KeyRelease:
    case QEvent::Shortcut:
    case QEvent::ShortcutOverride:
    case QEvent::Wheel:
    case QEvent::TouchBegin:
    case QEvent::TouchUpdate:
    case QEvent::TouchEnd: {
        // Alt+F4 belongs to the system, which closes the window with it unless the program takes the key.
        if (event->type() == QEvent::KeyPress || event->type() == QEvent::KeyRelease) {
            const auto *key = static_cast<const QKeyEvent *>(event);
            if (key->key() == Qt::Key_F4 && key->modifiers().testFlag(Qt::AltModifier))
                return false;
        }
        // A window hands its input on to the widget it concerns, which is sorted out then.
        const auto *widget = qobject_cast<const QWidget *>(watched);
        if (!widget)
            return event->type() == QEvent::Shortcut;
        // The way out is taken with the pointer (and the window's own close): a key meant for the busy control
        // never reaches it.
        if (event->type() == QEvent::KeyPress || event->type() == QEvent::KeyRelease
            || event->type() == QEvent::Shortcut || event->type() == QEvent::ShortcutOverride)
            return true;
        return !isUsable(widget);
    }
    case QEvent::Close:
        // The user leaves: nothing of the call in progress may go on once the form has closed.
        if (watched == m_form && !m_left) {
            m_left = true;
            Q_EMIT leaving();
        }
        return false;
    default:
        return false;
    }
}
