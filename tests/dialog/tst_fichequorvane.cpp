// ConfigurateurZembrel tests: the quote dialog's layout, fonts, logo, bindings, fields and accessors.
// SPDX-License-Identifier: MIT
#include "dialog/UnitFicheQuorvane.h"
#include "platform/ui/Forms.h"
#include "platform/ui/StyleManager.h"
#include "tests/support/ConfigBuilder.h"
#include "tests/support/DialogFixture.h"
#include "tests/support/FakeService.h"
#include "tests/support/ScopedProxyFactory.h"
#include "tests/support/ScreenDensity.h"
#include "tests/support/UnderWine.h"
#include "tests/support/WidgetTestMain.h"

#include <QFile>
#include <QFontDatabase>
#include <QFontInfo>
#include <QFontMetrics>
#include <QImage>
#include <QPainter>
#include <QStyleFactory>
#include <QStyleOptionButton>
#include <QXmlStreamReader>
#include <QtMath>
#include <QtTest>

#include <algorithm>
#include <memory>

using namespace Qt::Literals::StringLiterals;

namespace {

// The densities the dialog is checked at besides the 96 pixels per inch of its layout: Windows' 125 % and 150 %.
const int ScaledDensities[] = {120, 144};

// How many device pixels a text covers when it is drawn in black on white, on a device of `ratio` device pixels
// per logical pixel: the window's own, so that the text goes through the same drawing as on the screen (a scaled
// painter, and with it DirectWrite on Windows).
qsizetype inkOf(const QFont &font, const QString &text, qreal ratio)
{
    const QSize logical(QFontMetrics(font).horizontalAdvance(text) + 8, QFontMetrics(font).height() + 4);
    QImage image(QSize(qCeil(logical.width() * ratio), qCeil(logical.height() * ratio)), QImage::Format_Grayscale8);
    image.setDevicePixelRatio(ratio);
    image.fill(Qt::white);
    QPainter painter(&image);
    painter.setFont(font);
    painter.setPen(Qt::black);
    painter.drawText(QRect(QPoint(0, 0), logical), Qt::AlignCenter, text);
    painter.end();
    qsizetype ink = 0;
    for (int y = 0; y < image.height(); ++y) {
        const uchar *line = image.constScanLine(y);
        for (int x = 0; x < image.width(); ++x)
            ink += line[x] < 128 ? 1 : 0;
    }
    return ink;
}

// The face itself, or the one that the program draws its name with.
bool layoutFaceInstalled(const QString &family)
{
    const QStringList families = QFontDatabase::families();
    const QStringList substitutes = QFont::substitutes(family);
    return families.contains(family, Qt::CaseInsensitive)
        || std::any_of(substitutes.begin(), substitutes.end(),
            [&families](const QString &substitute) { return families.contains(substitute, Qt::CaseInsensitive); });
}

void useLook(const QString &look)
{
    if (look == u"Smokey Quartz Kamri"_s) {
        QVERIFY(TStyleManager::TrySetStyle(look, false));
    } else {
        qApp->setStyleSheet(QString());
        QApplication::setStyle(QStyleFactory::create(u"Fusion"_s));
        QApplication::setPalette(QApplication::style()->standardPalette());
    }
}

} // namespace

class TestFicheQuorvane : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void cleanup();

    void dialogFrame();
    void controls_data();
    void controls();
    void fonts_data();
    void fonts();
    void captionsFit_data();
    void captionsFit();
    void logoIsDrawnUnscaledWithItsLastRowCut();
    void logoIsDrawnAtTheScreensDensity_data();
    void logoIsDrawnAtTheScreensDensity();
    void tabOrderAndNoDefaultButton();
    void layoutBindsTheHandlersByName();
    void cancelClosesTheDialog();

    void freshDialogHoldsItsDefaults();
    void proxyComesFromTheDefaultFactory();
    void destructionGivesUpTheProxy();
    void pathAccessorsKeepTheBytes_data();
    void pathAccessorsKeepTheBytes();

private:
    std::unique_ptr<TFicheQuorvaneRecupDevis> makeDialog();
    // Accepts the session start and answers nothing else.
    std::unique_ptr<FakeService> m_service;
    // No test of the layout may end up waiting on a modal box or opening a browser.
    std::unique_ptr<DialogFixture> m_fixture;
};

void TestFicheQuorvane::init()
{
    m_service = std::make_unique<FakeService>();
    m_service->on.setInfoClient
        = [](const UnicodeString &, const NS_quorvane_plinthor::infoClientStruct *) { return true; };
    m_fixture = std::make_unique<DialogFixture>();
    QVERIFY(m_fixture->isValid());
    // A binding of the layout whose slot is missing shows up as a warning at construction.
    QTest::failOnWarning(QRegularExpression(u"QObject::connect|QMetaObject::connectSlotsByName"_s));
}

void TestFicheQuorvane::cleanup()
{
    m_fixture->cleanup();
    m_fixture.reset();
    m_service.reset();
}

std::unique_ptr<TFicheQuorvaneRecupDevis> TestFicheQuorvane::makeDialog()
{
    const ScopedProxyFactory factory(m_service.get());
    // A complete configuration, so that showing the dialog starts a session on the fake service and the
    // dialog stays up for the layout checks; its empty configurator address opens nothing.
    return m_fixture->makeDialog(ConfigBuilder().bytes());
}

void TestFicheQuorvane::dialogFrame()
{
    const auto dialog = makeDialog();
    QCOMPARE(dialog->windowTitle(), u"Configurateur Zembrel"_s);
    QCOMPARE(dialog->size(), QSize(399, 188));
    QCOMPARE(dialog->minimumSize(), QSize(399, 188));
    QCOMPARE(dialog->maximumSize(), QSize(399, 188));
    const Qt::WindowFlags flags = dialog->windowFlags();
    QVERIFY(flags & Qt::WindowCloseButtonHint);
    QVERIFY(!(flags & (Qt::WindowMinimizeButtonHint | Qt::WindowMaximizeButtonHint)));

    dialog->show();
    QVERIFY(QTest::qWaitForWindowExposed(dialog.get()));
    QCOMPARE(dialog->geometry().size(), QSize(399, 188));
    dialog->resize(500, 300);
    QCOMPARE(dialog->size(), QSize(399, 188));
    dialog->close();
}

void TestFicheQuorvane::controls_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QRect>("geometry");
    QTest::addColumn<QString>("caption");
    QTest::newRow("Label1") << u"Label1"_s << QRect(80, 104, 239, 13)
                            << u"Une fois votre chiffrage terminé veuillez : "_s;
    QTest::newRow("Label2") << u"Label2"_s << QRect(190, 146, 15, 13) << u"ou "_s;
    QTest::newRow("imgZembrel") << u"imgZembrel"_s << QRect(16, 8, 362, 73) << QString();
    QTest::newRow("btnDevisRecuperer") << u"btnDevisRecuperer"_s << QRect(24, 137, 160, 33) << u"Récupérer le devis"_s;
    QTest::newRow("btnAnnulerRecuperation")
        << u"btnAnnulerRecuperation"_s << QRect(209, 139, 160, 30) << u"Annuler et ne rien récupérer"_s;
}

void TestFicheQuorvane::controls()
{
    QFETCH(QString, name);
    QFETCH(QRect, geometry);
    QFETCH(QString, caption);
    const auto dialog = makeDialog();
    auto *control = dialog->findChild<QWidget *>(name);
    QVERIFY(control);
    QCOMPARE(control->parentWidget(), dialog.get());
    QCOMPARE(control->geometry(), geometry);
    if (auto *label = qobject_cast<QLabel *>(control))
        QCOMPARE(label->text(), caption);
    else if (auto *button = qobject_cast<QPushButton *>(control))
        QCOMPARE(button->text(), caption);
    else
        QFAIL("neither a label nor a button");
}

void TestFicheQuorvane::fonts_data()
{
    QTest::addColumn<int>("dpi");
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("family");
    QTest::addColumn<bool>("bold");
    struct Row
    {
        QString tag, name, family;
        bool bold;
    };
    const Row rows[] = {
        {u"dialog"_s, u"TFicheQuorvaneRecupDevis"_s, u"Tahoma"_s, false},
        {u"Label1"_s, u"Label1"_s, u"MS Sans Serif"_s, true},
        {u"Label2"_s, u"Label2"_s, u"Tahoma"_s, false},
        {u"btnDevisRecuperer"_s, u"btnDevisRecuperer"_s, u"Tahoma"_s, false},
        {u"btnAnnulerRecuperation"_s, u"btnAnnulerRecuperation"_s, u"Tahoma"_s, false},
    };
    for (const int dpi : {96, ScaledDensities[0], ScaledDensities[1]}) {
        for (const Row &row : rows) {
            QTest::newRow(qPrintable(ScreenDensity::tag(dpi, row.tag))) << dpi << row.name << row.family << row.bold;
        }
    }
}

void TestFicheQuorvane::fonts()
{
    QFETCH(int, dpi);
    QFETCH(QString, name);
    QFETCH(QString, family);
    QFETCH(bool, bold);
    if (!ScreenDensity::checkHere(dpi))
        return;
    const auto dialog = makeDialog();
    // Shown, as the user sees it: the first show may narrow a caption to fit its control.
    dialog->show();
    QVERIFY(QTest::qWaitForWindowExposed(dialog.get()));
    QWidget *control = name == dialog->objectName() ? dialog.get() : dialog->findChild<QWidget *>(name);
    QVERIFY(control);
    const QFont font = control->font();
    // 8 points at the 96 pixels per inch the layout was drawn at; a scaled screen scales pixels, not the layout.
    QCOMPARE(font.pixelSize(), 11);
    QCOMPARE(font.bold(), bold);
    if (!layoutFaceInstalled(family))
        QSKIP("the face is not installed here (fonts-wine)");
    const QFontInfo drawn(font);
    if (!bold)
        QCOMPARE(drawn.family(), family);
    if (bold) {
        // The caption must really be drawn thicker than the regular face would draw it: a wider advance alone is
        // what a face without a bold weight gives when it is only spaced out.
        QFont regular = font;
        regular.setBold(false);
        const QString text = qobject_cast<QLabel *>(control)->text();
        const qreal ratio = control->devicePixelRatio();
        // Wine 8 draws every glyph under a scaling transform with the regular outlines of the face, on the bold
        // face's advances: the label comes out regular and unevenly spaced, with DirectWrite (Qt's choice on a
        // scaled screen) as with GDI. Windows draws the bold face.
        if (dpi != 96 && TestSystem::underWine())
            QEXPECT_FAIL("", "Wine draws bold text regular under a scaling transform", Continue);
        QVERIFY2(inkOf(font, text, ratio) > inkOf(regular, text, ratio) * 5 / 4,
            qPrintable(u"drawn in « %1 » without bold at %2 dpi"_s.arg(drawn.family()).arg(dpi)));
    }
}

void TestFicheQuorvane::captionsFit_data()
{
    QTest::addColumn<int>("dpi");
    QTest::addColumn<QString>("look");
    QTest::addColumn<QString>("name");
    for (const int dpi : {96, ScaledDensities[0], ScaledDensities[1]}) {
        for (const QString &look : {u"Fusion"_s, u"Smokey Quartz Kamri"_s}) {
            for (const QString &name :
                {u"Label1"_s, u"Label2"_s, u"btnDevisRecuperer"_s, u"btnAnnulerRecuperation"_s}) {
                QTest::newRow(qPrintable(ScreenDensity::tag(dpi, u"%1/%2"_s.arg(look, name)))) << dpi << look << name;
            }
        }
    }
}

void TestFicheQuorvane::captionsFit()
{
    QFETCH(int, dpi);
    QFETCH(QString, look);
    QFETCH(QString, name);
    if (!ScreenDensity::checkHere(dpi))
        return;
    if (!layoutFaceInstalled(u"Tahoma"_s))
        QSKIP("the layout's faces are not installed here (fonts-wine)");
    useLook(look);
    const auto dialog = makeDialog();
    dialog->show();
    QVERIFY(QTest::qWaitForWindowExposed(dialog.get()));
    QWidget *control = dialog->findChild<QWidget *>(name);
    QVERIFY(control);
    const QFontMetrics metrics(control->font());
    QRect room;
    QString caption;
    if (auto *button = qobject_cast<QPushButton *>(control)) {
        QStyleOptionButton option;
        option.initFrom(button);
        option.text = button->text();
        room = button->style()->subElementRect(QStyle::SE_PushButtonContents, &option, button);
        caption = button->text();
    } else {
        auto *label = qobject_cast<QLabel *>(control);
        room = label->contentsRect();
        caption = label->text();
    }
    // What is drawn must fit; a caption's trailing blank ("ou ") leaves no mark.
    while (caption.endsWith(u' '))
        caption.chop(1);
    const QRect needed = metrics.boundingRect(QRect(0, 0, 1000, 1000), Qt::AlignLeft | Qt::AlignTop, caption);
    QVERIFY2(needed.width() <= room.width() && needed.height() <= room.height(),
        qPrintable(u"« %1 » needs %2×%3, has %4×%5"_s.arg(caption)
                       .arg(needed.width())
                       .arg(needed.height())
                       .arg(room.width())
                       .arg(room.height())));
    dialog->close();
    useLook(u"Fusion"_s);
}

void TestFicheQuorvane::logoIsDrawnUnscaledWithItsLastRowCut()
{
    const QImage logo(u":/images/zembrel-logo.png"_s);
    QCOMPARE(logo.size(), QSize(360, 74));
    QVERIFY(logo.hasAlphaChannel());
    QFile file(u":/images/zembrel-logo.png"_s);
    QVERIFY(file.open(QIODevice::ReadOnly));
    const QByteArray header = file.read(26);
    QCOMPARE(quint8(header.at(24)), quint8(8)); // bits per channel
    QCOMPARE(quint8(header.at(25)), quint8(6)); // colour type: RGB with alpha

    const auto dialog = makeDialog();
    QCOMPARE(dialog->imgZembrel->pixmap().size(), QSize(360, 74));
    QVERIFY(!dialog->imgZembrel->hasScaledContents());
    const QImage drawn = dialog->grab().toImage().convertToFormat(QImage::Format_ARGB32);
    const QColor background = dialog->palette().color(QPalette::Window);

    QPoint opaque(-1, -1), clear(-1, -1), lastRow(-1, -1);
    for (int y = 0; y < logo.height(); ++y) {
        for (int x = 0; x < logo.width(); ++x) {
            const int alpha = qAlpha(logo.pixel(x, y));
            if (y == logo.height() - 1 && alpha == 255 && lastRow.x() < 0)
                lastRow = {x, y};
            else if (alpha == 255 && opaque.x() < 0 && y > 20)
                opaque = {x, y};
            else if (alpha == 0 && clear.x() < 0 && y > 20)
                clear = {x, y};
        }
    }
    QVERIFY(opaque.x() >= 0 && clear.x() >= 0 && lastRow.x() >= 0);
    const QPoint origin(16, 8);
    QCOMPARE(QColor(drawn.pixel(origin + opaque)), QColor(logo.pixel(opaque)));
    QCOMPARE(QColor(drawn.pixel(origin + clear)), background);
    // The picture is a row higher than its area: that row is not drawn.
    QCOMPARE(QColor(drawn.pixel(origin + lastRow)), background);
}

void TestFicheQuorvane::logoIsDrawnAtTheScreensDensity_data()
{
    QTest::addColumn<int>("dpi");
    // Windows' 100 %, 125 %, 150 % and 200 %.
    for (const int dpi : {96, 120, 144, 192})
        QTest::newRow(qPrintable(ScreenDensity::tag(dpi, QString()))) << dpi;
}

void TestFicheQuorvane::logoIsDrawnAtTheScreensDensity()
{
    QFETCH(int, dpi);
    if (!ScreenDensity::checkHere(dpi))
        return;
    const auto dialog = makeDialog();
    dialog->show();
    QVERIFY(QTest::qWaitForWindowExposed(dialog.get()));
    const qreal ratio = dialog->imgZembrel->devicePixelRatio();
    QCOMPARE(qRound(ratio * 96), dpi);

    // A picture of the logo's logical size in the screen's own pixels.
    const QPixmap picture = dialog->imgZembrel->pixmap();
    QCOMPARE(picture.devicePixelRatio(), ratio);
    QCOMPARE(picture.size(), QSize(qRound(360 * ratio), qRound(74 * ratio)));
    // Made from the drawing at twice the size on every scaled screen, never from the 1x pixels enlarged.
    QImage reference(dpi == 96 ? u":/images/zembrel-logo.png"_s : u":/images/zembrel-logo@2x.png"_s);
    QVERIFY(!reference.isNull());
    if (reference.size() != picture.size())
        reference = reference.scaled(picture.size(), Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
    reference = reference.convertToFormat(QImage::Format_ARGB32);

    // And drawn pixel for pixel, not resampled on the way: what the dialog paints over its background.
    const QImage drawn = dialog->grab().toImage().convertToFormat(QImage::Format_ARGB32);
    QCOMPARE(drawn.devicePixelRatio(), ratio);
    const QColor background = dialog->palette().color(QPalette::Window);
    const QPoint origin(qRound(16 * ratio), qRound(8 * ratio));
    // The area is a logical row lower than the picture: what lies below it is cut.
    const int rows = qFloor(73 * ratio);
    int differing = 0;
    QString first;
    for (int y = 0; y < rows; ++y) {
        for (int x = 0; x < reference.width(); ++x) {
            const QRgb source = reference.pixel(x, y);
            const int alpha = qAlpha(source);
            auto over = [alpha](int top, int bottom) { return (top * alpha + bottom * (255 - alpha) + 127) / 255; };
            const QColor expected(over(qRed(source), background.red()), over(qGreen(source), background.green()),
                over(qBlue(source), background.blue()));
            const QColor seen(drawn.pixel(origin + QPoint(x, y)));
            if (qAbs(seen.red() - expected.red()) > 2 || qAbs(seen.green() - expected.green()) > 2
                || qAbs(seen.blue() - expected.blue()) > 2) {
                if (differing++ == 0)
                    first = u"(%1, %2): %3 instead of %4"_s.arg(x).arg(y).arg(seen.name(), expected.name());
            }
        }
    }
    QVERIFY2(differing == 0, qPrintable(u"%1 pixels differ, first %2"_s.arg(differing).arg(first)));
    dialog->close();
}

void TestFicheQuorvane::tabOrderAndNoDefaultButton()
{
    const auto dialog = makeDialog();
    for (QPushButton *button : {dialog->btnDevisRecuperer, dialog->btnAnnulerRecuperation}) {
        QVERIFY(!button->isDefault());
        QVERIFY(!button->autoDefault());
    }
    QSignalSpy recuperer(dialog->btnDevisRecuperer, &QPushButton::clicked);
    QSignalSpy annuler(dialog->btnAnnulerRecuperation, &QPushButton::clicked);
    dialog->show();
    QVERIFY(QTest::qWaitForWindowActive(dialog.get()));
    QTRY_COMPARE(QApplication::focusWidget(), dialog->btnDevisRecuperer);
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
    QCOMPARE(QApplication::focusWidget(), dialog->btnAnnulerRecuperation);
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
    QCOMPARE(QApplication::focusWidget(), dialog->btnDevisRecuperer);

    // Neither Enter nor Escape stands for a button, and Escape does not close the dialog.
    for (Qt::Key key : {Qt::Key_Return, Qt::Key_Enter, Qt::Key_Escape})
        QTest::keyClick(QApplication::focusWidget(), key);
    QTest::keyClick(dialog.get(), Qt::Key_Escape);
    QCoreApplication::processEvents();
    QVERIFY(dialog->isVisible());
    QCOMPARE(recuperer.count(), 0);
    QCOMPARE(annuler.count(), 0);
    dialog->close();
}

void TestFicheQuorvane::layoutBindsTheHandlersByName()
{
    QFile layout(QStringLiteral(ZEMBREL_DIALOG_LAYOUT));
    QVERIFY(layout.open(QIODevice::ReadOnly));
    QXmlStreamReader xml(&layout);
    QMap<QString, QString> bound; // sender -> slot
    QString activation;
    while (!xml.atEnd()) {
        if (xml.readNext() != QXmlStreamReader::StartElement)
            continue;
        if (xml.name() == u"connection"_s) {
            QMap<QString, QString> fields;
            while (xml.readNextStartElement())
                fields.insert(xml.name().toString(), xml.readElementText());
            QCOMPARE(fields.value(u"signal"_s), u"clicked()"_s);
            QCOMPARE(fields.value(u"receiver"_s), u"TFicheQuorvaneRecupDevis"_s);
            bound.insert(fields.value(u"sender"_s), fields.value(u"slot"_s));
        } else if (xml.name() == u"property"_s && xml.attributes().value(u"name"_s) == u"OnActivate"_s) {
            if (xml.readNextStartElement())
                activation = xml.readElementText();
        }
    }
    QVERIFY2(!xml.hasError(), qPrintable(xml.errorString()));
    const QMap<QString, QString> expected {
        {u"btnDevisRecuperer"_s, u"btnDevisRecupererClick()"_s},
        {u"btnAnnulerRecuperation"_s, u"btnAnnulerRecuperationClick()"_s},
    };
    QCOMPARE(bound, expected);
    QCOMPARE(activation, u"FormActivate"_s);
    const QMetaObject &meta = TFicheQuorvaneRecupDevis::staticMetaObject;
    for (const QString &slot : {u"FormActivate()"_s, u"btnDevisRecupererClick()"_s, u"btnAnnulerRecuperationClick()"_s})
        QVERIFY2(meta.indexOfSlot(slot.toLatin1().constData()) >= 0, qPrintable(slot));
}

void TestFicheQuorvane::cancelClosesTheDialog()
{
    const auto dialog = makeDialog();
    dialog->show();
    QVERIFY(QTest::qWaitForWindowExposed(dialog.get()));
    QTRY_VERIFY(dialog->activationHandled());
    QCoreApplication::processEvents();
    const qsizetype boxes = m_fixture->messages.boxes.size();
    const qsizetype urls = m_fixture->shell.urls.size();
    QTest::mouseClick(dialog->btnAnnulerRecuperation, Qt::LeftButton);
    QVERIFY(!dialog->isVisible());
    // Cancelling shows nothing and opens nothing.
    QCOMPARE(m_fixture->messages.boxes.size(), boxes);
    QCOMPARE(m_fixture->shell.urls.size(), urls);
}

void TestFicheQuorvane::freshDialogHoldsItsDefaults()
{
    const ScopedProxyFactory factory(m_service.get());
    {
        TFicheQuorvaneRecupDevis dialog(nullptr);
        const TFicheQuorvaneRecupDevis::LoadedConfiguration state = dialog.loadedConfiguration();
        QVERIFY(state.modeInsert);
        for (const AnsiString &value : {dialog.GetTempFile(), dialog.GetConfigFile(), state.version, state.compte,
                 state.identifiant, state.motDePasse, state.refProd, state.refFourn, state.devisRef, state.devisId}) {
            QVERIFY(value.isEmpty());
        }
        QVERIFY(dialog.session().isEmpty());
        QCOMPARE(dialog.service().get(), m_service.get());
        QCOMPARE(m_service->references, 1);
        QVERIFY(m_service->calls.isEmpty());
        QCOMPARE(factory.calls.size(), 1);
        QCOMPARE(factory.calls.first().fromWsdl, false);
        QVERIFY(factory.calls.first().address.isEmpty());
        QCOMPARE(factory.calls.first().proxyObject, nullptr);
    }
}

void TestFicheQuorvane::proxyComesFromTheDefaultFactory()
{
    TFicheQuorvaneRecupDevis dialog(nullptr);
    QVERIFY(dialog.service());
}

void TestFicheQuorvane::destructionGivesUpTheProxy()
{
    const ScopedProxyFactory factory(m_service.get());
    auto dialog = std::make_unique<TFicheQuorvaneRecupDevis>(nullptr);
    QCOMPARE(m_service->references, 1);
    dialog.reset();
    QCOMPARE(m_service->references, 0);
}

void TestFicheQuorvane::pathAccessorsKeepTheBytes_data()
{
    QTest::addColumn<QByteArray>("tempFile");
    QTest::addColumn<QByteArray>("configFile");
    QTest::newRow("empty") << QByteArray() << QByteArray();
    QTest::newRow("plain") << QByteArray("C:\\Devis\\retour.xml") << QByteArray("C:\\Devis\\quorvane.ini");
    QTest::newRow("blanks-kept") << QByteArray(" retour .xml ") << QByteArray("\tconfig.ini ");
    QTest::newRow("eight-bit-bytes") << QByteArray("C:\\R\xe9pertoire\\d\xe9vis.xml")
                                     << QByteArray("devis/\xc3\xa9t\xc3\xa9/quorvane.ini");
}

void TestFicheQuorvane::pathAccessorsKeepTheBytes()
{
    QFETCH(QByteArray, tempFile);
    QFETCH(QByteArray, configFile);
    const auto dialog = makeDialog();
    dialog->SetTempFile(tempFile);
    dialog->SetConfigFile(configFile);
    QCOMPARE(dialog->GetTempFile(), tempFile);
    QCOMPARE(dialog->GetConfigFile(), configFile);
    // Each accessor holds its own path.
    dialog->SetTempFile(QByteArray("autre"));
    QCOMPARE(dialog->GetConfigFile(), configFile);
}

ZEMBREL_WIDGET_TEST_MAIN(TestFicheQuorvane)

#include "tst_fichequorvane.moc"
