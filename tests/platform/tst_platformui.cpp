// ConfigurateurZembrel tests: message boxes, the shell's open, the style manager, Qt's French texts, the layout's
// faces and pictures at the screen's density.
// SPDX-License-Identifier: MIT
#include "platform/core/CommandLine.h"
#include "platform/ui/Dialogs.h"
#include "platform/ui/Forms.h"
#include "platform/ui/Shell.h"
#include "platform/ui/StyleManager.h"
#include "platform/ui/internal/Pictures.h"
#include "platform/ui/internal/SubstituteFonts.h"
#include "resources/ZembrelResources.h"
#include "tests/support/PlatformCapture.h"
#include "tests/support/WidgetTestMain.h"

#include <QDialogButtonBox>
#include <QFile>
#include <QFontDatabase>
#include <QFontInfo>
#include <QImage>
#include <QLabel>
#include <QLibraryInfo>
#include <QMessageBox>
#include <QPushButton>
#include <QStyle>
#include <QStyleFactory>
#include <QTemporaryDir>
#include <QTimer>
#include <QtTest>

using namespace Qt::Literals::StringLiterals;

// Runs the platform layer's entry points (message boxes, shell opening, styles, translations,
// fonts, command line, pictures) under Qt Test and compares what comes out with fixed
// expectations. Private slots are the tests, run in the order declared here; a slot ending in
// _data fills the table for the slot of the same stem, which then runs once per row. Boxes and
// shell calls are mostly caught by scoped capture objects, while two tests let a real modal box
// open and answer it from a timer. Style, palette and style sheet belong to the whole application,
// so cleanup() puts them back after each test and row.
class TestPlatformUi : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanup();

    void showMessageGoesToTheHook();
    void showMessageIsAModalBoxWithOneOkButton();
    void errorReportShowsTheText();
    void hookIsRestored();

    void shellOpenHandsTheBytesToTheHook();
    void shellOpenOfNothingOpensNothing();

    void bundledStyleApplies();
    void styleTexts_data();
    void styleTexts();
    void styleFailures_data();
    void styleFailures();
    void styleFailureWithoutDialogIsQuiet();

    void qtTextsAreFrench();
    void layoutFacesAreRegistered_data();
    void layoutFacesAreRegistered();
    void oldSansFaceIsDrawnWithTheSystemsSubstitute();
    void commandLineCountsArgumentsWithoutTheProgram();

    void pictureForRatio_data();
    void pictureForRatio();

private:
    void resetLook();
};

void TestPlatformUi::initTestCase()
{
    // Must run before the first style test: TrySetStyle looks styles up in the program's resources
    // and reports a name it doesn't find there.
    initZembrelResources();
}

// Called by Qt Test after every test function and every data row, also after a failed one, so a
// failure halfway doesn't leak its look into the next test. The modal check catches a box that a
// test left open.
void TestPlatformUi::cleanup()
{
    resetLook();
    QCOMPARE(QApplication::activeModalWidget(), nullptr);
}

// The order matters. While an application style sheet is set, Qt wraps the style, so the sheet
// goes first; the palette is taken from the style just installed, so it follows setStyle().
// Setting an invalid QVariant removes the dynamic property, and the next test starts with no style
// recorded as active.
void TestPlatformUi::resetLook()
{
    qApp->setStyleSheet(QString());
    QApplication::setStyle(QStyleFactory::create(u"Fusion"_s));
    QApplication::setPalette(QApplication::style()->standardPalette());
    qApp->setProperty("zembrelActiveStyle", QVariant());
}

void TestPlatformUi::showMessageGoesToTheHook()
{
    MessageCapture messages;
    ShowMessage(u"Première ligne\nSeconde ligne"_s);
    QCOMPARE(messages.boxes.size(), 1);
    QCOMPARE(messages.boxes.first().kind, Platform::MessageKind::Message);
    QCOMPARE(messages.boxes.first().text, u"Première ligne\nSeconde ligne"_s);
    QCOMPARE(messages.boxes.first().title, QGuiApplication::applicationDisplayName());
}

void TestPlatformUi::showMessageIsAModalBoxWithOneOkButton()
{
    QString text, title;
    QStringList buttons;
    // ShowMessage blocks until the box is closed, so the timer is armed beforehand and fires
    // inside the box's own event loop. Capturing locals by reference is sound because they outlive
    // that loop. The lambda only collects: a failing QCOMPARE returns from the function it stands
    // in, which here would leave the box open and the call blocked.
    QTimer::singleShot(0, this, [&] {
        auto *box = qobject_cast<QMessageBox *>(QApplication::activeModalWidget());
        if (!box)
            return;
        text = box->text();
        title = box->windowTitle();
        for (QAbstractButton *button : box->buttons())
            buttons.append(button->text());
        // Clicking OK ends the modal loop and lets ShowMessage return to the comparisons below.
        box->button(QMessageBox::Ok)->click();
    });
    ShowMessage(u"Verifiez vos paramétres !\n1. Fichier temp."_s);
    QCOMPARE(text, u"Verifiez vos paramétres !\n1. Fichier temp."_s);
    QCOMPARE(title, QGuiApplication::applicationDisplayName());
    QCOMPARE(buttons.size(), 1);
}

void TestPlatformUi::errorReportShowsTheText()
{
    // The starting values can't pass the checks: if no message box turns up, the icon stays NoIcon
    // and the text empty, and both comparisons fail.
    QMessageBox::Icon icon = QMessageBox::NoIcon;
    QString text;
    QTimer::singleShot(0, this, [&] {
        if (auto *box = qobject_cast<QMessageBox *>(QApplication::activeModalWidget())) {
            icon = box->icon();
            text = box->text();
            box->close();
        }
    });
    Application->ShowException(Exception(u"Délai dépassé : aucune réponse du service."_s));
    QCOMPARE(text, u"Délai dépassé : aucune réponse du service."_s);
    QCOMPARE(icon, QMessageBox::Critical);
}

void TestPlatformUi::hookIsRestored()
{
    {
        // Captures nest by scope. The inner one takes the first message alone, and its end hands
        // the hook back to the outer one, whose list must then hold the second message only.
        MessageCapture outer;
        {
            MessageCapture inner;
            ShowMessage(u"intérieur"_s);
            QCOMPARE(inner.texts(), QStringList {u"intérieur"_s});
        }
        ShowMessage(u"extérieur"_s);
        QCOMPARE(outer.texts(), QStringList {u"extérieur"_s});
    }
    // setMessageBoxHook returns the hook it replaces, so installing an empty one reveals what the
    // captures left behind. It has to be empty, as it was before the outer capture.
    const Platform::MessageBoxHook left = Platform::setMessageBoxHook({});
    QVERIFY(!left);
}

void TestPlatformUi::shellOpenHandsTheBytesToTheHook()
{
    ShellCapture shell;
    // The é is spelled as its two UTF-8 bytes, C3 A9, so the comparison at the end shows that they
    // reach the hook without conversion. The escape \xa9 ends at the v, which is no hexadecimal
    // digit.
    const AnsiString url("http://127.0.0.1:8080/configurateur?projet=42&nom=d\xc3\xa9vis");
    QVERIFY(ShellOpen(url));
    // The hook's answer becomes ShellOpen's result. A refused call is recorded too, hence the URL
    // twice in the list.
    shell.answer = false;
    QVERIFY(!ShellOpen(url));
    QCOMPARE(shell.urls, (QList<AnsiString> {url, url}));
}

void TestPlatformUi::shellOpenOfNothingOpensNothing()
{
    QVERIFY(!ShellOpen(AnsiString()));
}

void TestPlatformUi::bundledStyleApplies()
{
    MessageCapture messages;
    // The second argument asks for a message box on failure; the empty capture on the next line
    // shows that success stays silent.
    QVERIFY(TStyleManager::TrySetStyle(u"Smokey Quartz Kamri"_s, true));
    QVERIFY(messages.boxes.isEmpty());
    QCOMPARE(TStyleManager::ActiveStyleName(), u"Smokey Quartz Kamri"_s);
    QCOMPARE(QApplication::palette().color(QPalette::Active, QPalette::Window), QColor(u"#d9d4cf"_s));
    QCOMPARE(QApplication::palette().color(QPalette::Disabled, QPalette::ButtonText), QColor(u"#8f877f"_s));
    QVERIFY(qApp->styleSheet().contains(u"QPushButton"_s));
    // A widget shown under the style takes its colours.
    QWidget widget;
    QCOMPARE(widget.palette().color(QPalette::Window), QColor(u"#d9d4cf"_s));
    // Under the style sheet lies the base style the description names.
    qApp->setStyleSheet(QString());
    QCOMPARE(QApplication::style()->name().toLower(), u"fusion"_s);
}

void TestPlatformUi::styleTexts_data()
{
    QTest::addColumn<QString>("actual");
    QTest::addColumn<QString>("expected");
    // failure() wraps a reason into a full sentence and adds the full stop after it. The reasons
    // in the rows below therefore start in lower case and carry no final stop.
    QTest::newRow("failure")
        << StyleManagerTexts::failure(u"Carbone"_s, u"raison"_s)
        << u"Le style « Carbone » ne peut pas être appliqué : raison. Le programme garde son apparence par défaut."_s;
    QTest::newRow("no-windows") << StyleManagerTexts::noWindows() << u"le programme n'a pas de fenêtres"_s;
    QTest::newRow("not-in-resources") << StyleManagerTexts::notInResources()
                                      << u"il ne se trouve pas dans les ressources du programme"_s;
    QTest::newRow("unreadable-description") << StyleManagerTexts::unreadableDescription(u"virgule manquante"_s, 42)
                                            << u"sa description est illisible (virgule manquante, position 42)"_s;
    QTest::newRow("no-base-style") << StyleManagerTexts::noBaseStyle()
                                   << u"sa description ne nomme pas de style de base"_s;
    QTest::newRow("no-style-sheet") << StyleManagerTexts::noStyleSheet()
                                    << u"sa feuille de style manque dans les ressources du programme"_s;
    QTest::newRow("base-style-unavailable")
        << StyleManagerTexts::baseStyleUnavailable(u"Motif"_s) << u"le style de base « Motif » n'est pas disponible"_s;
    QTest::newRow("unknown-colour-role") << StyleManagerTexts::unknownColourRole(u"Fond"_s)
                                         << u"le rôle de couleur « Fond » est inconnu"_s;
    QTest::newRow("unreadable-colour") << StyleManagerTexts::unreadableColour(u"Window"_s)
                                       << u"la couleur du rôle « Window » est illisible"_s;
}

void TestPlatformUi::styleTexts()
{
    QFETCH(QString, actual);
    QTEST(actual, "expected");
}

// The reasons are fragments, matched with contains(): the full text for an unreadable description
// also carries the parser's message and position. The last two names must be present in the
// resources, with a broken description and without a sheet, or they would yield the first row's
// reason.
void TestPlatformUi::styleFailures_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("reason");
    QTest::newRow("unknown-name") << u"Carbone"_s << u"il ne se trouve pas dans les ressources du programme"_s;
    QTest::newRow("unreadable-description") << u"Quartz cassé"_s << u"sa description est illisible"_s;
    QTest::newRow("no-style-sheet") << u"Sans feuille"_s << u"sa feuille de style manque"_s;
}

void TestPlatformUi::styleFailures()
{
    QFETCH(QString, name);
    QFETCH(QString, reason);
    MessageCapture messages;
    // Taken before the attempt, so that the checks after it compare with the look in force rather
    // than with a fixed style or colour.
    const QString styleBefore = QApplication::style()->name();
    const QColor windowBefore = QApplication::palette().color(QPalette::Window);
    QVERIFY(!TStyleManager::TrySetStyle(name, true));
    QCOMPARE(messages.boxes.size(), 1);
    const QString text = messages.boxes.first().text;
    QVERIFY2(text.startsWith(u"Le style « %1 » ne peut pas être appliqué : "_s.arg(name)), qPrintable(text));
    QVERIFY2(text.contains(reason), qPrintable(text));
    QVERIFY2(text.endsWith(u"Le programme garde son apparence par défaut."_s), qPrintable(text));
    // Nothing of the style was half applied.
    QCOMPARE(QApplication::style()->name(), styleBefore);
    QCOMPARE(QApplication::palette().color(QPalette::Window), windowBefore);
    QVERIFY(qApp->styleSheet().isEmpty());
    QCOMPARE(TStyleManager::ActiveStyleName(), QString());
}

void TestPlatformUi::styleFailureWithoutDialogIsQuiet()
{
    MessageCapture messages;
    QVERIFY(!TStyleManager::TrySetStyle(u"Carbone"_s, false));
    QVERIFY(messages.boxes.isEmpty());
}

void TestPlatformUi::qtTextsAreFrench()
{
    const QString translations = QLibraryInfo::path(QLibraryInfo::TranslationsPath);
    // Tells a missing package from a defect: without Qt's French file the test is skipped, and
    // with it a translation that isn't loaded is a failure.
    if (!QFile::exists(translations + u"/qtbase_fr.qm"_s))
        QSKIP("Qt's French translation is not installed here (qt6-translations-l10n)");
    QVERIFY(Application->qtTranslationLoaded());
    QMessageBox box(QMessageBox::Question, u"t"_s, u"?"_s, QMessageBox::Yes | QMessageBox::No);
    // The ampersand marks the keyboard mnemonic and may stand anywhere in the label, so it's
    // removed before comparing.
    QCOMPARE(box.button(QMessageBox::Yes)->text().remove(u'&'), u"Oui"_s);
    QCOMPARE(box.button(QMessageBox::No)->text().remove(u'&'), u"Non"_s);
}

void TestPlatformUi::layoutFacesAreRegistered_data()
{
    QTest::addColumn<QString>("family");
    QTest::addColumn<QString>("drawnFamily");
    QTest::addColumn<QString>("file");
    QTest::newRow("Tahoma") << u"Tahoma"_s << u"Tahoma"_s << u"/usr/share/wine/fonts/tahoma.ttf"_s;
    // The bitmap face of fonts-wine has neither 11 pixels nor bold: Tahoma draws the name, in both weights.
    QTest::newRow("MS Sans Serif") << u"MS Sans Serif"_s << u"Tahoma"_s << u"/usr/share/wine/fonts/tahoma.ttf"_s;
}

void TestPlatformUi::layoutFacesAreRegistered()
{
    QFETCH(QString, family);
    QFETCH(QString, drawnFamily);
    QFETCH(QString, file);
#if !defined(Q_OS_LINUX)
    QSKIP("the faces are registered on Linux only");
#endif
    if (!QFile::exists(file))
        QSKIP("the substitute faces are not installed here (fonts-wine)");
    QFont font(family);
    font.setPixelSize(11);
    // QFont keeps the family asked for, while QFontInfo tells the one really used, so a silent
    // fallback shows up here. Nothing in this test has registered the faces yet, so they must have
    // been registered before it runs.
    QCOMPARE(QFontInfo(font).family(), drawnFamily);
    font.setBold(true);
    QVERIFY(QFontInfo(font).bold());
    // Registered once: a second call finds the families and adds nothing.
    QCOMPARE(Platform::registerSubstituteFonts(), QStringList());
}

void TestPlatformUi::oldSansFaceIsDrawnWithTheSystemsSubstitute()
{
#if !defined(Q_OS_WIN)
    QSKIP("the substitute is Windows' own");
#endif
    // Qt alone falls back to another face for the bitmap "MS Sans Serif" (a taller serif under Wine).
    QFont font(u"MS Sans Serif"_s);
    font.setPixelSize(11);
    font.setBold(true);
    const QFontInfo drawn(font);
    const QStringList sansFaces {u"MS Sans Serif"_s, u"Microsoft Sans Serif"_s, u"Tahoma"_s};
    QVERIFY2(sansFaces.contains(drawn.family()), qPrintable(drawn.family()));
    QVERIFY(drawn.bold());
}

void TestPlatformUi::commandLineCountsArgumentsWithoutTheProgram()
{
    // size() is a qsizetype, and QCOMPARE wants both sides of one type, hence the cast. With a
    // program and one argument, ParamCount() is 1, ParamStr(0) is the program and ParamStr(2) is
    // past the end, which gives an empty string, as a negative index does.
    QCOMPARE(ParamCount(), int(QCoreApplication::arguments().size()) - 1);
    QCOMPARE(ParamStr(0), QCoreApplication::arguments().constFirst());
    QCOMPARE(ParamStr(ParamCount() + 1), QString());
    QCOMPARE(ParamStr(-1), QString());
}

// The 1x file is 10 by 4 pixels, and the expected size is that times the ratio, rounded: at 1.25,
// 12.5 by 5 becomes 13 by 5. With 1x and 2x present, any ratio above 1 in the table draws on the
// 2x, even at 3.0, where 20 by 8 is enlarged to 30 by 12.
void TestPlatformUi::pictureForRatio_data()
{
    // Each copy of the picture is of one colour: the colour tells which file the picture was made from.
    QTest::addColumn<QStringList>("copies");
    QTest::addColumn<qreal>("ratio");
    QTest::addColumn<QColor>("colour");
    QTest::addColumn<QSize>("size");
    QTest::addColumn<qreal>("pictureRatio");
    const QColor once(Qt::red), twice(Qt::blue), thrice(Qt::darkGreen);
    const QStringList both {u""_s, u"@2x"_s};
    QTest::newRow("100 %, 1x alone") << QStringList {u""_s} << 1.0 << once << QSize(10, 4) << 1.0;
    QTest::newRow("100 %, 1x and 2x") << both << 1.0 << once << QSize(10, 4) << 1.0;
    QTest::newRow("125 %, the 2x reduced") << both << 1.25 << twice << QSize(13, 5) << 1.25;
    QTest::newRow("150 %, the 2x reduced") << both << 1.5 << twice << QSize(15, 6) << 1.5;
    QTest::newRow("200 %, the 2x as it is") << both << 2.0 << twice << QSize(20, 8) << 2.0;
    QTest::newRow("300 % without a 3x, the 2x enlarged") << both << 3.0 << twice << QSize(30, 12) << 3.0;
    QTest::newRow("250 %, the 3x reduced")
        << QStringList {u""_s, u"@2x"_s, u"@3x"_s} << 2.5 << thrice << QSize(25, 10) << 2.5;
    // Without a larger copy the picture stays the file; the painter enlarges it.
    QTest::newRow("150 %, 1x alone") << QStringList {u""_s} << 1.5 << once << QSize(10, 4) << 1.0;
}

void TestPlatformUi::pictureForRatio()
{
    QFETCH(QStringList, copies);
    QFETCH(qreal, ratio);
    QFETCH(QColor, colour);
    QFETCH(QSize, size);
    QFETCH(qreal, pictureRatio);
    QTemporaryDir folder;
    QVERIFY(folder.isValid());
    for (const QString &copy : std::as_const(copies)) {
        const int scale = copy.isEmpty() ? 1 : copy.mid(1, 1).toInt();
        QImage image(QSize(10, 4) * scale, QImage::Format_ARGB32);
        image.fill(scale == 1 ? Qt::red : scale == 2 ? Qt::blue : Qt::darkGreen);
        QVERIFY(image.save(folder.filePath(u"logo%1.png"_s.arg(copy))));
    }
    // Only the 1x path is passed; the function has to find the larger copies beside it by name.
    const QPixmap picture = Platform::pictureForRatio(folder.filePath(u"logo.png"_s), ratio);
    QCOMPARE(picture.size(), size);
    QCOMPARE(picture.devicePixelRatio(), pictureRatio);
    // Whatever pixels it holds, it keeps the logical size of the 1x file.
    QCOMPARE(picture.deviceIndependentSize().toSize(), QSize(10, 4));
    // The size check before this rounds because 13 pixels at ratio 1.25 make 10.4 logical ones,
    // which must count as 10. Opposite corners are then sampled, (0, 0) and (12, 4) in that row,
    // so a picture that doesn't fill its whole area is noticed.
    const QImage pixels = picture.toImage();
    QCOMPARE(pixels.pixelColor(0, 0), colour);
    QCOMPARE(pixels.pixelColor(size.width() - 1, size.height() - 1), colour);
}

// The class carries Q_OBJECT inside a .cpp file, so its moc output has to be included in this same
// file, after the class definition.
ZEMBREL_WIDGET_TEST_MAIN(TestPlatformUi)

#include "tst_platformui.moc"
