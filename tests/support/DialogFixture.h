// ConfigurateurZembrel tests: a quote dialog started on files of its own, with its boxes and browser captured.
// SPDX-License-Identifier: MIT
#pragma once

#include "dialog/UnitFicheQuorvane.h"
#include "tests/support/PlatformCapture.h"

#include <QByteArray>
#include <QString>
#include <QTemporaryDir>

#include <memory>

/**
 * One per test, made in init(): a fresh temporary folder with the configuration file and the hand-off file in
 * it, message boxes and shell calls recorded instead of shown or made. cleanup() ends the dialog and fails the
 * test when a window is left over.
 */
class DialogFixture
{
public:
    DialogFixture();
    ~DialogFixture();
    DialogFixture(const DialogFixture &) = delete;
    DialogFixture &operator=(const DialogFixture &) = delete;

    bool isValid() const { return m_dir.isValid(); }
    QString path(const QString &name) const { return m_dir.filePath(name); }
    QString configPath() const { return path(QStringLiteral("quorvane.ini")); }

    // A dialog given the two paths, not shown; `config` becomes the configuration file unless it is empty
    // (no file then).
    std::unique_ptr<TFicheQuorvaneRecupDevis> makeDialog(const QByteArray &config);
    // The same dialog, kept here and shown: its activation starts the session.
    void start(const QByteArray &config);
    TFicheQuorvaneRecupDevis *dialog() const { return m_dialog.get(); }

    void cleanup();

    // Where the dialog writes the quote; a test may name another path before start().
    QString handOff;
    MessageCapture messages;
    ShellCapture shell;

private:
    QTemporaryDir m_dir;
    std::unique_ptr<TFicheQuorvaneRecupDevis> m_dialog;
};
