// ConfigurateurZembrel: what a form does while a blocking call runs inside one of its handlers.
// SPDX-License-Identifier: MIT
#pragma once

#include <QList>
#include <QObject>
#include <QPointer>
#include <QWidget>

// While it lives: the wait cursor, the given controls disabled, no user input and no closing of the form;
// painting goes on. Input that arrived meanwhile is dropped when it ends, so that a click made during the
// call is not replayed afterwards.
class BusyScope : public QObject
{
    Q_OBJECT
public:
    BusyScope(QWidget *form, const QList<QWidget *> &controls);
    ~BusyScope() override;

    BusyScope(const BusyScope &) = delete;
    BusyScope &operator=(const BusyScope &) = delete;

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    QPointer<QWidget> m_form;
    QPointer<QWidget> m_focus; // disabling a control takes the focus away: it comes back afterwards
    QList<std::pair<QPointer<QWidget>, bool>> m_controls; // with their state before
};
