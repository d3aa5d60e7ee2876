// ConfigurateurZembrel tests: forms, the application object and the dispatch of event handlers.
// SPDX-License-Identifier: MIT
#include "platform/ui/Forms.h"
#include "platform/ui/internal/CaptionFit.h"
#include "tests/support/PlatformCapture.h"
#include "tests/support/WidgetTestMain.h"

#include <QLabel>
#include <QPushButton>
#include <QTimer>
#include <QtTest>

#include <stdexcept>

using namespace Qt::Literals::StringLiterals;

namespace {

// A form as a layout would describe it: properties set after construction, one button, handlers that
// count their runs and raise what the test asks for.
class ProbeForm : public TForm
{
    Q_OBJECT

public:
    explicit ProbeForm(TComponent *owner = nullptr)
        : TForm(owner)
        , button(new QPushButton(u"Essai"_s, this))
    {
        resize(200, 100);
        button->setGeometry(10, 10, 120, 30);
        connect(button, &QPushButton::clicked, this, &ProbeForm::buttonClick);
        // The handler is given by its slot's name as text, so FormActivate has to stay a slot with
        // exactly this name.
        setProperty("OnActivate", u"FormActivate"_s);
    }

    QPushButton *button;
    int activations = 0;
    int clicks = 0;
    // Both hooks are empty unless a test sets them, and the handlers below check for that before
    // calling.
    std::function<void()> onActivate;
    std::function<void()> onClick;

public slots:
    void FormActivate()
    {
        Platform::guardHandler([this] {
            // Counted before the hook runs, so a run that throws is counted too; the tests of
            // errors rely on this.
            ++activations;
            if (onActivate)
                onActivate();
        });
    }
    void buttonClick()
    {
        Platform::guardHandler([this] {
            ++clicks;
            if (onClick)
                onClick();
        });
    }
};

// Stands for a desktop without a window manager: the window is shown but never activated.
class ActivationEater : public QObject
{
public:
    int eaten = 0;

protected:
    bool eventFilter(QObject *, QEvent *event) override
    {
        if (event->type() == QEvent::WindowActivate) {
            ++eaten;
            // Returning true stops the event here, so the watched form does not receive its
            // activation.
            return true;
        }
        return false;
    }
};

// An event receiver that lets an error out of its event handler, as no handler of ours may.
class Thrower : public QObject
{
public:
    // A type in the range Qt leaves to applications, so that the throw is set off by the event the
    // test posts and not by one of Qt's own.
    static constexpr QEvent::Type Kind = QEvent::Type(QEvent::User + 11);

protected:
    // Throws without Platform::guardHandler around it, unlike ProbeForm's slots, so the error
    // leaves the receiver and reaches the code that delivers events.
    bool event(QEvent *event) override
    {
        if (event->type() == Kind)
            throw Exception(u"Erreur levée pendant la distribution"_s);
        return QObject::event(event);
    }
};

// Fails after its TForm base is complete: the base is destroyed again and the new expression
// yields no pointer.
class ThrowingForm : public TForm
{
public:
    explicit ThrowingForm(TComponent *owner)
        : TForm(owner)
    {
        throw Exception(u"construction impossible"_s);
    }
};

} // namespace

// The tests watch a form from outside: ProbeForm counts the runs of its handlers, event filters
// count or swallow activations, and MessageCapture lists the message boxes asked for. Qt Test
// calls each function ending in _data first and then runs the function it is named after once per
// row.
class TestForms : public QObject
{
    Q_OBJECT

private slots:
    void cleanup();

    void activationRunsOnceAcrossLaterActivations();
    void firstShowCountsWithoutWindowManager();
    void formWithoutActivationHandlerShowsQuietly();

    void fixedTexts_data();
    void fixedTexts();
    void errorInHandlerIsShownOnceAndFormStaysOpen_data();
    void errorInHandlerIsShownOnceAndFormStaysOpen();
    void errorInActivationHandlerIsShownOnce();
    void errorEscapingAnEventIsCaughtByNotify();

    void dialogBorderStyleIsFixed();
    void captionsAreFittedToTheirControls_data();
    void captionsAreFittedToTheirControls();
    void layoutFontsKeepTheirPixelHeight();

    void runEndsWhenMainFormCloses();
    void constructorErrorLeavesReferenceEmpty();
    void showExceptionShowsTheMessage();
};

// Runs after each test function and each data row, so a window left open is reported against the
// test that left it. Hidden windows pass, such as the main form after runEndsWhenMainFormCloses.
void TestForms::cleanup()
{
    const QWidgetList left = QApplication::topLevelWidgets();
    for (QWidget *widget : left) {
        if (widget->isVisible())
            QFAIL(qPrintable(u"fenêtre restée ouverte : "_s + widget->metaObject()->className()));
    }
}

namespace {

// Counts the activations a form receives and lets them through, unlike ActivationEater.
struct ActivationCounter : QObject
{
    int count = 0;
    bool eventFilter(QObject *, QEvent *event) override
    {
        if (event->type() == QEvent::WindowActivate)
            ++count;
        return false;
    }
};

} // namespace

void TestForms::activationRunsOnceAcrossLaterActivations()
{
    ProbeForm form;
    ActivationCounter counter;
    form.installEventFilter(&counter);

    form.show();
    QVERIFY(QTest::qWaitForWindowActive(&form));
    QTRY_COMPARE(form.activations, 1);

    // A real message box over the form, closed from its own loop as the user's OK would.
    bool boxSeen = false;
    // Queued before ShowMessage because that call does not return until the box is closed: the
    // timer fires inside the box's own event loop, where the box is the active modal widget.
    QTimer::singleShot(0, this, [&boxSeen] {
        if (QWidget *box = QApplication::activeModalWidget()) {
            boxSeen = true;
            box->close();
        }
    });
    ShowMessage(u"Une boîte"_s);
    QVERIFY(boxSeen);
    const int afterFirst = counter.count;
    form.activateWindow();
    QTRY_VERIFY(form.isActiveWindow());

    // Another window comes and goes, as when the user comes back from the browser.
    QWidget other;
    other.resize(50, 50);
    other.show();
    QVERIFY(QTest::qWaitForWindowActive(&other));
    other.close();
    form.activateWindow();
    QTRY_VERIFY(form.isActiveWindow());
    // Without a further activation event, a handler count of 1 would be true for any form.
    QTRY_VERIFY2(counter.count > afterFirst, "the form was not activated again: the test would prove nothing");
    // Gives a second activation, had one been queued, the chance to run before the count is read.
    QCoreApplication::processEvents();
    QCOMPARE(form.activations, 1);
    form.close();
}

// With every activation event swallowed, showing the form must be enough to run the handler. The
// second show must not run it again, so the count stays at 1 after close and show.
void TestForms::firstShowCountsWithoutWindowManager()
{
    ProbeForm form;
    ActivationEater eater;
    form.installEventFilter(&eater);
    form.show();
    QTRY_COMPARE(form.activations, 1);
    QVERIFY(form.activationHandled());
    form.close();
    form.show();
    QCoreApplication::processEvents();
    QCOMPARE(form.activations, 1);
    form.close();
}

// No OnActivate is set here: the activation must still be marked as handled, without a message
// about a missing handler.
void TestForms::formWithoutActivationHandlerShowsQuietly()
{
    MessageCapture messages;
    TForm form(nullptr);
    form.resize(100, 50);
    form.show();
    QTRY_VERIFY(form.activationHandled());
    QCoreApplication::processEvents();
    QVERIFY(messages.boxes.isEmpty());
    form.close();
}

void TestForms::fixedTexts_data()
{
    QTest::addColumn<QString>("actual");
    QTest::addColumn<QString>("expected");
    QTest::newRow("unknown-error") << FormsTexts::unknownError() << u"Une erreur inattendue s'est produite."_s;
    QTest::newRow("missing-activation-handler") << FormsTexts::missingActivationHandler(u"FormActivate"_s)
                                                << u"Le gestionnaire d'activation « FormActivate » n'existe pas."_s;
}

void TestForms::fixedTexts()
{
    QFETCH(QString, actual);
    QTEST(actual, "expected");
}

void TestForms::errorInHandlerIsShownOnceAndFormStaysOpen_data()
{
    QTest::addColumn<int>("kind");
    QTest::addColumn<QString>("expected");
    // The kind selects what the click handler throws: 0 an Exception, 1 a std::runtime_error, 2 a
    // plain int, 3 an EAbort. An empty expected text means that no box may appear.
    QTest::newRow("platform-exception") << 0 << u"Le service ne répond pas."_s;
    QTest::newRow("standard-exception") << 1 << u"mauvais état"_s;
    QTest::newRow("other-value") << 2 << FormsTexts::unknownError();
    // The user ended the work: nothing is shown.
    QTest::newRow("abort-is-silent") << 3 << QString();
}

void TestForms::errorInHandlerIsShownOnceAndFormStaysOpen()
{
    QFETCH(int, kind);
    QFETCH(QString, expected);
    MessageCapture messages;
    ProbeForm form;
    form.onClick = [kind] {
        if (kind == 0)
            throw Exception(u"Le service ne répond pas."_s);
        if (kind == 1)
            throw std::runtime_error("mauvais état");
        if (kind == 3)
            throw EAbort();
        // Kind 2 ends here. An int has no message to show and matches no handler for an exception
        // class, so the general text is expected.
        throw 42;
    };
    form.show();
    // The activation is waited for first, so that it does not fall between the click and the
    // checks.
    QTRY_COMPARE(form.activations, 1);

    const qsizetype shown = expected.isEmpty() ? 0 : 1;
    QTest::mouseClick(form.button, Qt::LeftButton);
    QCOMPARE(form.clicks, 1);
    QCOMPARE(messages.boxes.size(), shown);
    if (shown) {
        QCOMPARE(messages.boxes.first().kind, Platform::MessageKind::Error);
        QCOMPARE(messages.boxes.first().text, expected);
    }
    QVERIFY(form.isVisible());

    // The loop goes on: the next click is handled as the first was.
    QTest::mouseClick(form.button, Qt::LeftButton);
    QCOMPARE(form.clicks, 2);
    // One box per failed click: 1 and then 2 for the kinds that show a message, 0 both times for
    // EAbort.
    QCOMPARE(messages.boxes.size(), 2 * shown);
    form.close();
}

void TestForms::errorInActivationHandlerIsShownOnce()
{
    MessageCapture messages;
    ProbeForm form;
    form.onActivate = [] { throw Exception(u"Le configurateur Quorvane n'est pas configuré."_s); };
    form.show();
    QTRY_COMPARE(messages.boxes.size(), 1);
    QCOMPARE(messages.texts(), QStringList {u"Le configurateur Quorvane n'est pas configuré."_s});
    QVERIFY(form.isVisible());
    // Activating the form again must not retry the failed handler: its one run counts although it
    // threw.
    form.activateWindow();
    QTRY_VERIFY(form.isActiveWindow());
    QCoreApplication::processEvents();
    QCOMPARE(form.activations, 1);
    QCOMPARE(messages.boxes.size(), 1);
    form.close();
}

void TestForms::errorEscapingAnEventIsCaughtByNotify()
{
    MessageCapture messages;
    Thrower thrower;
    bool after = false;
    // The event must come from new, since postEvent takes ownership and deletes it after delivery.
    QCoreApplication::postEvent(&thrower, new QEvent(Thrower::Kind));
    QTimer::singleShot(0, this, [&after] { after = true; });
    // The flag is set by a timer in the same event loop, so it shows that the loop went on after
    // the error.
    QTRY_VERIFY(after);
    QCOMPARE(messages.texts(), QStringList {u"Erreur levée pendant la distribution"_s});
    QCOMPARE(messages.boxes.first().kind, Platform::MessageKind::Error);
}

void TestForms::dialogBorderStyleIsFixed()
{
    TForm form(nullptr);
    form.resize(399, 188);
    // Set after resize, because the border style has to fix the size the form already has: minimum
    // and maximum must both become 399 by 188.
    form.setProperty("BorderStyle", u"bsDialog"_s);
    const Qt::WindowFlags flags = form.windowFlags();
    QVERIFY(flags & Qt::WindowCloseButtonHint);
    QVERIFY(flags & Qt::WindowTitleHint);
    QVERIFY(!(flags & Qt::WindowMinimizeButtonHint));
    QVERIFY(!(flags & Qt::WindowMaximizeButtonHint));
    QVERIFY(flags & Qt::MSWindowsFixedSizeDialogHint);
    QCOMPARE(form.minimumSize(), QSize(399, 188));
    QCOMPARE(form.maximumSize(), QSize(399, 188));
}

namespace {

// Has the shape of a class generated from a Qt Designer form: setupUi creates the controls as
// children of the form, which then owns them, and the pointers stay public for the tests.
struct FontLayout
{
    QLabel *plain = nullptr;
    QLabel *ownFont = nullptr;

    void setupUi(QWidget *form)
    {
        QFont formFont;
        formFont.setFamilies({u"Tahoma"_s});
        formFont.setPointSize(8);
        form->setFont(formFont);
        form->setProperty("PixelsPerInch", 96);
        // Gets no font of its own, so it shows what a control inherits from the form, while
        // ownFont sets its own below.
        plain = new QLabel(u"hérite"_s, form);
        ownFont = new QLabel(u"à soi"_s, form);
        QFont labelFont;
        labelFont.setFamilies({u"Tahoma"_s});
        labelFont.setPointSize(12);
        labelFont.setBold(true);
        ownFont->setFont(labelFont);
    }
};

class FontForm : public TForm
{
public:
    FontForm()
        : TForm(nullptr)
    {
        // The layout member is already constructed when this body runs, so it can be handed over
        // here although it is declared further down.
        LoadLayout(layout);
    }
    FontLayout layout;
};

} // namespace

void TestForms::captionsAreFittedToTheirControls_data()
{
    QTest::addColumn<QString>("caption");
    QTest::addColumn<int>("width");
    QTest::addColumn<bool>("narrowed");
    QTest::newRow("fits") << u"Annuler"_s << 160 << false;
    // About 137 px in Tahoma 11 px (152 under Wine), in 105 px: narrowing alone is not enough.
    QTest::newRow("far too long") << u"Annuler et ne rien récupérer"_s << 105 << true;
    // A width of 0 asks the test to measure the caption and leave it 6 px short, so the row does
    // not depend on the fonts of the system.
    QTest::newRow("a little too long") << u"Annuler et ne rien récupérer"_s << 0 << true;
}

void TestForms::captionsAreFittedToTheirControls()
{
    QFETCH(QString, caption);
    QFETCH(int, width);
    QFETCH(bool, narrowed);
    FontForm form;
    auto *button = new QPushButton(caption, &form);
    auto *label = new QLabel(caption, &form);
    // Taken before the form is shown, as the measure for what fitting may change.
    const QFont layoutFont = form.layout.plain->font();
    // Zero: a few pixels fewer than the caption needs in the layout's font.
    const int room = width > 0 ? width : Platform::captionSize(layoutFont, caption).width() - 6;
    label->setGeometry(0, 0, room, 20);
    button->setGeometry(0, 30, 200, 30);
    // The part of a button its caption cannot use is measured at a width of 200 and then added to
    // the wanted room. If the caption had 188 px of the 200, the frame would be 12, and a room of
    // 105 would need a button 117 px wide.
    const int buttonFrame = button->width() - Platform::captionRoom(button).width();
    button->setGeometry(0, 30, room + buttonFrame, 30);
    form.show();
    QVERIFY(QTest::qWaitForWindowExposed(&form));
    // Label and button get the same room for the same caption, so both must fit it and both must
    // agree on whether the font changed.
    for (QWidget *control : {static_cast<QWidget *>(label), static_cast<QWidget *>(button)}) {
        const QSize needed = Platform::captionSize(control->font(), caption);
        const QRect available = Platform::captionRoom(control);
        QVERIFY2(needed.width() <= available.width() && needed.height() <= available.height(),
            qPrintable(u"%1: needs %2, has %3"_s.arg(control->metaObject()->className())
                           .arg(needed.width())
                           .arg(available.width())));
        QCOMPARE(control->font().family(), layoutFont.family());
        QCOMPARE(control->font().bold(), layoutFont.bold());
        // Works in both directions: a caption that fits must keep the layout's font exactly, and
        // one that is too long must get another, with family and weight unchanged as checked
        // above.
        QCOMPARE(control->font() != layoutFont, narrowed);
    }
}

// Points become pixels at the layout's 96 pixels per inch, with 72 points to the inch: 8 pt is 8 *
// 96 / 72 = 10.67, rounded to 11, and 12 pt is 16.
void TestForms::layoutFontsKeepTheirPixelHeight()
{
    FontForm form;
    QCOMPARE(form.font().pixelSize(), 11);
    QCOMPARE(form.layout.plain->font().pixelSize(), 11);
    QCOMPARE(form.layout.ownFont->font().pixelSize(), 16);
    QVERIFY(form.layout.ownFont->font().bold());
}

void TestForms::runEndsWhenMainFormCloses()
{
    QVERIFY(Application);
    ProbeForm *form = nullptr;
    Application->CreateForm(form);
    QVERIFY(form);
    QCOMPARE(Application->MainForm(), form);
    // The hook is set between CreateForm and Run, so the form closes itself on its first
    // activation. Run has to return then, or the test would hang.
    form->onActivate = [form] { form->Close(); };
    Application->Run();
    // The form is still read after Run, so closing it must hide it and not delete it.
    QCOMPARE(form->activations, 1);
    QVERIFY(!form->isVisible());
}

void TestForms::constructorErrorLeavesReferenceEmpty()
{
    ThrowingForm *form = nullptr;
    // CreateForm has to let the constructor's error through to its caller and must not leave a
    // pointer to the form that failed.
    QVERIFY_THROWS_EXCEPTION(Exception, Application->CreateForm(form));
    QCOMPARE(form, nullptr);
}

void TestForms::showExceptionShowsTheMessage()
{
    MessageCapture messages;
    Application->ShowException(Exception(u"Impossible d'écrire le fichier « x »."_s));
    QCOMPARE(messages.boxes.size(), 1);
    QCOMPARE(messages.boxes.first().kind, Platform::MessageKind::Error);
    QCOMPARE(messages.boxes.first().text, u"Impossible d'écrire le fichier « x »."_s);
    QCOMPARE(messages.boxes.first().title, QGuiApplication::applicationDisplayName());
    Application->ShowException(EAbort());
    // Still the one box from before: an EAbort adds none here either, as with one thrown in a
    // handler.
    QCOMPARE(messages.boxes.size(), 1);
}

ZEMBREL_WIDGET_TEST_MAIN(TestForms)

#include "tst_forms.moc"
