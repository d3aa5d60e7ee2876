// ConfigurateurZembrel tests: a quote dialog started on files of its own, with its boxes and browser captured.
// SPDX-License-Identifier: MIT
#include "tests/support/DialogFixture.h"

#include "tests/support/TestFiles.h"

#include <QApplication>
#include <QTest>

DialogFixture::DialogFixture()
{
    // Set here, once the folder exists: the members before it are made first.
    handOff = m_dir.filePath(QStringLiteral("devis.xml"));
}

DialogFixture::~DialogFixture() = default;

std::unique_ptr<TFicheQuorvaneRecupDevis> DialogFixture::makeDialog(const QByteArray &config)
{
    if (!config.isEmpty() && !TestFiles::write(configPath(), config))
        QTest::qFail("the configuration file cannot be written", __FILE__, __LINE__);
    auto dialog = std::make_unique<TFicheQuorvaneRecupDevis>(nullptr);
    // As the entry function hands them over: in the system's own form.
    dialog->SetTempFilePath(handOff);
    dialog->SetConfigFilePath(configPath());
    return dialog;
}

void DialogFixture::start(const QByteArray &config)
{
    m_dialog = makeDialog(config);
    m_dialog->show();
}

void DialogFixture::cleanup()
{
    m_dialog.reset();
    // A box, a dialog of a test or one the program made on its own would outlive the test here.
    QStringList left;
    for (QWidget *widget : QApplication::topLevelWidgets())
        left.append(QString::fromLatin1(widget->metaObject()->className()));
    QVERIFY2(left.isEmpty(), qPrintable(left.join(u", ")));
    QVERIFY(!QApplication::activeModalWidget());
    QVERIFY(!QApplication::overrideCursor());
}
