// ConfigurateurZembrel tests: the entry function, run in this process with the message boxes captured.
// SPDX-License-Identifier: MIT
#include "app/EntryTexts.h"
#include "dialog/UnitFicheQuorvane.h"
#include "platform/ui/Forms.h"
#include "platform/ui/StyleManager.h"
#include "tests/support/ConfigBuilder.h"
#include "tests/support/FakeService.h"
#include "tests/support/PlatformCapture.h"
#include "tests/support/ScopedProxyFactory.h"
#include "tests/support/TestFiles.h"

#include <QDir>
#include <QTemporaryDir>
#include <QTimer>
#include <QWindow>
#include <QtTest>

#include <stdexcept>

using namespace Qt::Literals::StringLiterals;

// app/main.cpp, compiled into this test under this name.
int zembrelEntry(int argc, char *argv[]);

namespace {

const QString WrongCountText = u"Verifiez vos paramétres !\n1. Fichier temp.\n2. Fichier config Quorvane."_s;

// The command line of one run, kept alive for the application object.
class CommandLine
{
public:
    explicit CommandLine(const QStringList &arguments)
    {
        m_storage.append(QByteArrayLiteral("ConfigurateurZembrel"));
        // The same encoding in which the dialog's two paths are compared later.
        for (const QString &argument : arguments)
            m_storage.append(argument.toLocal8Bit());
        // By reference, so that the pointers lead into the stored arrays and not into copies.
        // data() also gives the literal program name a writable buffer, as argv requires.
        for (QByteArray &argument : m_storage)
            m_pointers.append(argument.data());
        // argv ends with a null pointer that argc leaves out: two paths make argc 3 and four
        // pointers.
        m_pointers.append(nullptr);
    }
    int argc() const { return int(m_storage.size()); }
    char **argv() { return m_pointers.data(); }

private:
    QList<QByteArray> m_storage;
    // Points into m_storage, which must not change once these are taken.
    QList<char *> m_pointers;
};

// What a run showed and built, seen from inside it.
struct RunRecord
{
    bool dialogSeen = false;
    // A value no style bears, so that a box never shown is not mistaken for one shown with no
    // active style, which reads as an empty string.
    QString styleWhenBoxShown = u"(pas de boîte)"_s;
    bool dialogExistedWhenBoxShown = false;
    QString title;
    QSize clientSize;
    QByteArray tempFile;
    QByteArray configFile;
    QString activeStyle;
};

// A service whose session start succeeds: login, a new document, the configurator page's address.
void makeWilling(FakeService &service)
{
    // The handlers ignore their arguments and report success, so the session start runs to its
    // end; which calls were made, and in what order, is checked through service.calls.
    service.on.authenticatePlinthor
        = [](const UnicodeString &, const UnicodeString &, const UnicodeString &) { return u"SESSION-42"_s; };
    service.on.createDocument = [](const UnicodeString &) { return true; };
    service.on.setInfoClient
        = [](const UnicodeString &, const NS_quorvane_plinthor::infoClientStruct *) { return true; };
    service.on.setInfoDocument
        = [](const UnicodeString &, const NS_quorvane_plinthor::infoDocumentStruct *) { return true; };
    service.on.getUrlProject = [](const UnicodeString &, const NS_quorvane_plinthor::getUrlProjectStruct *) {
        return u"http://127.0.0.1:9/configurateur?projet=42"_s;
    };
}

// Searches the application's top-level widgets and gives null while the dialog is absent or still
// hidden, which lets a caller poll until it appears.
TFicheQuorvaneRecupDevis *visibleDialog()
{
    for (QWidget *widget : QApplication::topLevelWidgets()) {
        if (auto *dialog = qobject_cast<TFicheQuorvaneRecupDevis *>(widget); dialog && dialog->isVisible())
            return dialog;
    }
    return nullptr;
}

// Counts hidden dialogs too, unlike visibleDialog(), so one that was built but never shown is
// still found.
bool anyDialogExists()
{
    for (QWidget *widget : QApplication::topLevelWidgets()) {
        if (qobject_cast<TFicheQuorvaneRecupDevis *>(widget))
            return true;
    }
    return false;
}

} // namespace

// Qt Test runs the slots in turn, each one once per row when a slot of the same name ending in
// _data fills a table. All share one process, so a run must leave no dialog behind for the next.
class TestEntry : public QObject
{
    Q_OBJECT

private slots:
    void fixedTexts_data();
    void fixedTexts();
    void wrongArgumentCount_data();
    void wrongArgumentCount();
    void twoPathsShowTheDialogAndTheCloseBoxEndsTheProgram();
    void missingFilesDoNotStopStartUp();
    void errorWhileTheDialogIsConstructed_data();
    void errorWhileTheDialogIsConstructed();
};

void TestEntry::fixedTexts_data()
{
    QTest::addColumn<QString>("actual");
    QTest::addColumn<QString>("expected");
    QTest::newRow("wrong-arguments") << EntryTexts::wrongArguments() << WrongCountText;
}

void TestEntry::fixedTexts()
{
    QFETCH(QString, actual);
    // Compares with the current row's "expected" column, which therefore needs no fetch of its
    // own.
    QTEST(actual, "expected");
}

void TestEntry::wrongArgumentCount_data()
{
    QTest::addColumn<QStringList>("arguments");
    QTest::newRow("none") << QStringList();
    QTest::newRow("one") << QStringList {u"retour.xml"_s};
    QTest::newRow("three") << QStringList {u"retour.xml"_s, u"config.ini"_s, u"de-trop"_s};
    // Qt's own options count like any argument: the application object takes none of them away.
    QTest::newRow("-reverse and two paths") << QStringList {u"-reverse"_s, u"retour.xml"_s, u"config.ini"_s};
    // Were the option and its value taken away, two paths would remain and the count would pass;
    // all four must be counted.
    QTest::newRow("-style with its value and two paths")
        << QStringList {u"-style"_s, u"fusion"_s, u"retour.xml"_s, u"config.ini"_s};
    QTest::newRow("two paths and -qwindowtitle with its value")
        << QStringList {u"retour.xml"_s, u"config.ini"_s, u"-qwindowtitle"_s, u"Titre"_s};
}

void TestEntry::wrongArgumentCount()
{
    QFETCH(QStringList, arguments);
    RunRecord record;
    const ScopedProxyFactory factory;
    MessageCapture messages;
    // The state is only recorded here: a failing QCOMPARE would return from the lambda alone and
    // let the test go on.
    messages.onBox = [&record](const MessageCapture::Box &) {
        record.styleWhenBoxShown = TStyleManager::ActiveStyleName();
        record.dialogExistedWhenBoxShown = anyDialogExists() || FicheQuorvaneRecupDevis != nullptr;
    };
    CommandLine line(arguments);
    QCOMPARE(zembrelEntry(line.argc(), line.argv()), 0);

    QCOMPARE(messages.boxes.size(), 1);
    QCOMPARE(messages.boxes.first().kind, Platform::MessageKind::Message);
    QCOMPARE(messages.boxes.first().text, WrongCountText);
    QCOMPARE(messages.boxes.first().text.split(u'\n').size(), 3);
    // Also fails if no box came up, since the record then keeps its initial text.
    QCOMPARE(record.styleWhenBoxShown, QString());
    QVERIFY(!record.dialogExistedWhenBoxShown);
    // A wrong count ends the run before any service proxy is asked for.
    QCOMPARE(factory.calls.size(), 0);
    QCOMPARE(FicheQuorvaneRecupDevis, nullptr);
}

void TestEntry::twoPathsShowTheDialogAndTheCloseBoxEndsTheProgram()
{
    QTemporaryDir work;
    QVERIFY(work.isValid());
    const QString tempFile = work.filePath(u"retour.xml"_s);
    const QString configFile = work.filePath(u"quorvane.ini"_s);
    QVERIFY(TestFiles::write(configFile, ConfigBuilder().modeInsert("1").bytes()));

    RunRecord record;
    FakeService service;
    makeWilling(service);
    ShellCapture shell;
    // Once the session has started (the configurator page went to the shell), the user closes the window.
    std::function<void()> closeAfterSessionStart;
    // The lambda names itself to queue its next try, so it captures the variable by reference;
    // that variable outlives the run.
    closeAfterSessionStart = [&] {
        TFicheQuorvaneRecupDevis *dialog = visibleDialog();
        if (!dialog || shell.urls.isEmpty()) {
            // Tries again every 10 ms. With qApp as context, a waiting try is dropped when the
            // application object goes.
            QTimer::singleShot(10, qApp, closeAfterSessionStart);
            return;
        }
        record.dialogSeen = true;
        record.title = dialog->windowTitle();
        record.clientSize = dialog->size();
        // Read now, because the dialog no longer exists once the entry has returned.
        record.tempFile = dialog->GetTempFile();
        record.configFile = dialog->GetConfigFile();
        record.activeStyle = TStyleManager::ActiveStyleName();
        // The title bar's close box: the window system asks the window to close.
        QCloseEvent close;
        // Sent to the native window, so the request takes the window system's path instead of a
        // direct call to close(). sendEvent() returns only after delivery, so the event may live
        // on the stack.
        QCoreApplication::sendEvent(dialog->windowHandle(), &close);
    };
    // The polling starts from here because qApp exists only once the entry is running; the 0 ms
    // timer waits for the event loop.
    const ScopedProxyFactory factory([&](bool, const UnicodeString &, THTTPRIO *) {
        QTimer::singleShot(0, qApp, closeAfterSessionStart);
        return NS_quorvane_plinthor::_di_QuorvanePortType(&service);
    });
    MessageCapture messages;
    CommandLine line({tempFile, configFile});
    QCOMPARE(zembrelEntry(line.argc(), line.argv()), 0);

    QVERIFY(record.dialogSeen);
    // One proxy also means that one chain of polling was started.
    QCOMPARE(factory.calls.size(), 1);
    QCOMPARE(shell.urls.size(), 1);
    QCOMPARE(record.title, u"Configurateur Zembrel"_s);
    QCOMPARE(record.clientSize, QSize(399, 188));
    QCOMPARE(record.tempFile, tempFile.toLocal8Bit());
    QCOMPARE(record.configFile, configFile.toLocal8Bit());
    QCOMPARE(record.activeStyle, u"Smokey Quartz Kamri"_s);
    QVERIFY2(messages.boxes.isEmpty(), qPrintable(messages.texts().join(u" | "_s)));
    // Closing made no call of its own: only the session start's five.
    QCOMPARE(service.calls,
        (QStringList {u"authenticatePlinthor"_s, u"createDocument"_s, u"setInfoDocument"_s, u"setInfoClient"_s,
            u"getUrlProject"_s}));
    // Nothing written: the folder holds the configuration file alone.
    QCOMPARE(QDir(work.path()).entryList(QDir::Files | QDir::Hidden), QStringList {u"quorvane.ini"_s});
    // The global pointer is cleared and the proxy's references are all released, which matters as
    // the service is a local of this test.
    QCOMPARE(FicheQuorvaneRecupDevis, nullptr);
    QCOMPARE(service.references, 0);
}

void TestEntry::missingFilesDoNotStopStartUp()
{
    QTemporaryDir work;
    RunRecord record;
    const ScopedProxyFactory factory;
    MessageCapture messages;
    // The missing configuration is reported on activation, over the dialog that start-up showed.
    messages.onBox = [&record](const MessageCapture::Box &) { record.dialogSeen = visibleDialog() != nullptr; };
    // The first path lies in a folder that does not exist, the second names a missing file in one
    // that does.
    CommandLine line({work.filePath(u"absent/retour.xml"_s), work.filePath(u"absent.ini"_s)});
    QCOMPARE(zembrelEntry(line.argc(), line.argv()), 0);
    QCOMPARE(factory.calls.size(), 1);
    QCOMPARE(messages.boxes.size(), 1);
    QVERIFY2(messages.boxes.first().text.contains(u"n'est pas configuré"_s), qPrintable(messages.boxes.first().text));
    QVERIFY(record.dialogSeen);
    // Start-up created neither the missing folder nor a file.
    QVERIFY(QDir(work.path()).isEmpty());
}

void TestEntry::errorWhileTheDialogIsConstructed_data()
{
    QTest::addColumn<int>("thrown");
    QTest::addColumn<QString>("shown");
    QTest::newRow("platform-exception") << 0 << u"Le service web est introuvable."_s;
    // A thrown value that is not an Exception still brings up an error box, but with no text.
    QTest::newRow("other-value") << 1 << QString();
}

void TestEntry::errorWhileTheDialogIsConstructed()
{
    QFETCH(int, thrown);
    QFETCH(QString, shown);
    RunRecord record;
    // The return type is spelled out because the body only throws: it would otherwise be deduced
    // as void.
    const ScopedProxyFactory factory(
        [thrown](bool, const UnicodeString &, THTTPRIO *) -> NS_quorvane_plinthor::_di_QuorvanePortType {
            if (thrown == 0)
                throw Exception(u"Le service web est introuvable."_s);
            throw std::runtime_error("not an Exception");
        });
    MessageCapture messages;
    messages.onBox = [&record](const MessageCapture::Box &) { record.dialogSeen = visibleDialog() != nullptr; };
    QTemporaryDir work;
    CommandLine line({work.filePath(u"retour.xml"_s), work.filePath(u"quorvane.ini"_s)});
    // Neither error escapes the entry, which still returns 0.
    QCOMPARE(zembrelEntry(line.argc(), line.argv()), 0);

    QCOMPARE(factory.calls.size(), 1);
    QCOMPARE(messages.boxes.size(), 1);
    QCOMPARE(messages.boxes.first().kind, Platform::MessageKind::Error);
    QCOMPARE(messages.boxes.first().text, shown);
    // The box came up before any dialog was visible.
    QVERIFY(!record.dialogSeen);
    QCOMPARE(FicheQuorvaneRecupDevis, nullptr);
    QVERIFY(QDir(work.path()).isEmpty());
}

// Each run makes and ends its own application object, as the program does; this main makes none.
int main(int argc, char *argv[])
{
    // Qt allows one application object at a time, so one made here would collide with that of each
    // run. qExec() works without it and returns the number of failures as the exit code.
    TestEntry test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_entry.moc"
