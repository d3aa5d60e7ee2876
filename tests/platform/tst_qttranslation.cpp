// ConfigurateurZembrel tests: Qt's French texts installed without widgets, as zembrel-diag has them, and what Qt
// then says of a network failure.
// SPDX-License-Identifier: MIT
#include "platform/core/QtTranslation.h"
#include "tests/support/LoopbackPort.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QSignalSpy>
#include <QTcpSocket>
#include <QTemporaryDir>
#include <QtTest>

using namespace Qt::Literals::StringLiterals;

class TestQtTranslation : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void foldersEndBesideTheProgram();
    // In this order: the translation is the application's once installed.
    void nothingInstalledWhereNoFolderHoldsIt();
    void installedFromTheFirstFolderThatHoldsIt();
    void qtsReasonForARefusedConnectionIsFrench();

private:
    QTemporaryDir m_empty;
    QTemporaryDir m_translations;
};

void TestQtTranslation::initTestCase()
{
    QVERIFY(m_empty.isValid() && m_translations.isValid());
    // The build puts the system's qtbase_fr.qm into this test's resources where it found one.
    if (!QFile::exists(u":/qtbase_fr.qm"_s))
        QSKIP("Qt's French translation is not installed on the build machine (qt6-translations-l10n)");
    QVERIFY(QFile::copy(u":/qtbase_fr.qm"_s, m_translations.filePath(u"qtbase_fr.qm"_s)));
}

void TestQtTranslation::foldersEndBesideTheProgram()
{
    const QStringList folders = Platform::qtTranslationFolders();
    QVERIFY(!folders.isEmpty());
    QCOMPARE(folders.last(), QCoreApplication::applicationDirPath() + u"/translations"_s);
}

void TestQtTranslation::nothingInstalledWhereNoFolderHoldsIt()
{
    QVERIFY(!Platform::installQtTranslation({m_empty.path(), m_empty.filePath(u"absent"_s)}));
    QCOMPARE(QCoreApplication::translate("QHttp", "SSL handshake failed"), u"SSL handshake failed"_s);
}

void TestQtTranslation::installedFromTheFirstFolderThatHoldsIt()
{
    QVERIFY(Platform::installQtTranslation({m_empty.path(), m_translations.path()}));
    QCOMPARE(QCoreApplication::translate("QHttp", "SSL handshake failed"), u"Le handshake SSL a échoué"_s);
    QCOMPARE(QCoreApplication::translate("QHttp", "Proxy requires authentication"),
        u"Le proxy requiert une authentification"_s);
}

void TestQtTranslation::qtsReasonForARefusedConnectionIsFrench()
{
    const quint16 port = LoopbackPort::unused();
    QVERIFY(port != 0);
    QTcpSocket socket;
    QSignalSpy failed(&socket, &QAbstractSocket::errorOccurred);
    socket.connectToHost(QHostAddress::LocalHost, port);
    // Windows tries a refused connection again for a few seconds before it gives up.
    QTRY_VERIFY_WITH_TIMEOUT(!failed.isEmpty(), 20000);
    QCOMPARE(socket.error(), QAbstractSocket::ConnectionRefusedError);
    QCOMPARE(socket.errorString(), u"Connexion refusée"_s);
}

QTEST_GUILESS_MAIN(TestQtTranslation)

#include "tst_qttranslation.moc"
