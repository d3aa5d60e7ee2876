// ConfigurateurZembrel: what a form does while a blocking call runs inside one of its handlers.
// SPDX-License-Identifier: MIT
#include "BusyScope.h"

#include <QApplication>
#include <QCloseEvent>

BusyScope::BusyScope(QWidget *form, const QList<QWidget *> &controls)
    : m_form(form)
    , m_focus(QApplication::focusWidget())
{
    for (QWidget *control : controls) {
        m_controls.append({control, control->isEnabled()});
        control->setEnabled(false);
    }
    QApplication::setOverrideCursor(Qt::WaitCursor);
    qApp->installEventFilter(this);
}

BusyScope::~BusyScope()
{
    // Deliver what queued up during the call while the filter still drops it.
    QCoreApplication::processEvents(QEventLoop::AllEvents);
    qApp->removeEventFilter(this);
    QApplication::restoreOverrideCursor();
    for (const auto &[control, wasEnabled] : m_controls) {
        if (control)
            control->setEnabled(wasEnabled);
    }
    // Without a focus of its own before the call (a call at the first show), the form's first control takes it,
    // as it would have had the controls never been disabled.
    if (m_form && !m_form->focusWidget()) {
        QWidget *next = m_focus;
        if (!next || !m_form->isAncestorOf(next)) {
            for (const auto &[control, wasEnabled] : m_controls) {
                if (control && control->isEnabled() && control->focusPolicy() != Qt::NoFocus) {
                    next = control;
                    break;
                }
            }
        }
        if (next)
            next->setFocus(Qt::OtherFocusReason);
    }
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
    case QEvent::TouchEnd:
        return true;
    case QEvent::Close:
        if (watched == m_form) {
            event->ignore();
            return true;
        }
        return false;
    default:
        return false;
    }
}
