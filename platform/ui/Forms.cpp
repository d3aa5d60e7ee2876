// ConfigurateurZembrel: the form library's roles over Qt Widgets.
// SPDX-License-Identifier: MIT
#include "platform/ui/Forms.h"

#include "platform/core/CommandLine.h"
#include "platform/core/QtTranslation.h"
#include "platform/ui/Dialogs.h"
#include "platform/ui/internal/CaptionFit.h"
#include "platform/ui/internal/Pictures.h"
#include "platform/ui/internal/SubstituteFonts.h"

#include <QDynamicPropertyChangeEvent>
#include <QFile>
#include <QFontDatabase>
#include <QIcon>
#include <QLabel>
#include <QMetaObject>
#include <QScreen>
#include <QStringDecoder>

#include <algorithm>
#include <exception>

using namespace Qt::Literals::StringLiterals;

TApplication *Application = nullptr;

namespace FormsTexts {
UnicodeString unknownError()
{
    return u"Une erreur inattendue s'est produite."_s;
}

UnicodeString missingActivationHandler(const UnicodeString &slot)
{
    return u"Le gestionnaire d'activation « %1 » n'existe pas."_s.arg(slot);
}
} // namespace FormsTexts

namespace Platform {

// The program's own messages are UTF-8, as its sources are, whatever the system's 8-bit code page (1252 on
// a French Windows); a message that is not UTF-8 comes from the system, in its code page.
static UnicodeString standardExceptionText(const char *what)
{
    QStringDecoder utf8(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    const QString text = utf8.decode(QByteArrayView(what));
    return utf8.hasError() ? QString::fromLocal8Bit(what) : text;
}

void reportCurrentException() noexcept
{
    try {
        try {
            throw;
        } catch (const EAbort &) {
            // Silent by design: the user asked for it.
        } catch (const Exception &error) {
            if (Application)
                Application->ShowException(error);
            else
                showErrorMessage(error.Message());
        } catch (const std::exception &error) {
            const UnicodeString text = standardExceptionText(error.what());
            showErrorMessage(text.isEmpty() ? FormsTexts::unknownError() : text);
        } catch (...) {
            showErrorMessage(FormsTexts::unknownError());
        }
    } catch (...) {
        // The report itself failed (no memory for the box): there is nothing left to tell the user with,
        // and the event loop must go on all the same.
    }
}

} // namespace Platform

// --- TForm

namespace {

// A bitmap face without a bold variant is drawn regular when bold is asked for: Qt does not thicken bitmap
// glyphs as Windows does. Such a caption is drawn in the form's font instead, which has its bold.
bool canDrawBold(const QString &family)
{
    if (!QFontDatabase::hasFamily(family) || QFontDatabase::isScalable(family))
        return true;
    const QStringList styles = QFontDatabase::styles(family);
    return std::any_of(styles.begin(), styles.end(),
        [&family](const QString &style) { return QFontDatabase::weight(family, style) >= QFont::Bold; });
}

} // namespace

TForm::TForm(TComponent *Owner)
    : QWidget(nullptr, Qt::Window)
    , m_owner(Owner)
{
}

TForm::~TForm() = default;

void TForm::Close()
{
    close();
}

bool TForm::event(QEvent *event)
{
    switch (event->type()) {
    case QEvent::DynamicPropertyChange:
        applyLayoutProperty(static_cast<QDynamicPropertyChangeEvent *>(event)->propertyName());
        break;
    case QEvent::Show:
        if (!m_shown) {
            m_shown = true;
            placeOnFirstShow();
            queueActivation();
        }
        break;
    case QEvent::WindowActivate:
        if (m_shown)
            queueActivation();
        break;
    default:
        break;
    }
    return QWidget::event(event);
}

void TForm::layoutLoaded()
{
    // A font of the layout keeps the pixel height it was drawn with, whatever the screen's logical density:
    // the controls have fixed pixel sizes, and a larger font would cut their captions.
    const int pixelsPerInch = property("PixelsPerInch").toInt();
    if (pixelsPerInch > 0) {
        QList<QWidget *> widgets {this};
        widgets += findChildren<QWidget *>();
        for (QWidget *widget : std::as_const(widgets)) {
            if (widget != this && !widget->testAttribute(Qt::WA_SetFont))
                continue;
            QFont font = widget->font();
            if (widget != this && !(font.resolveMask() & QFont::SizeResolved))
                continue;
            if (font.pointSizeF() > 0) {
                font.setPixelSize(qRound(font.pointSizeF() * pixelsPerInch / 72.0));
                if (widget != this && font.bold() && !canDrawBold(font.family()))
                    font.setFamilies({this->font().family()});
                widget->setFont(font);
            }
        }
    }
    // A picture of the layout is drawn at the screen's density: one bitmap enlarged on a scaled screen is soft.
    const QList<QLabel *> labels = findChildren<QLabel *>();
    for (QLabel *label : labels) {
        const QString picture = label->property("Picture").toString();
        if (!picture.isEmpty())
            Platform::showPicture(label, picture);
    }
    if (m_fixedFrame)
        setFixedSize(size());
}

void TForm::applyLayoutProperty(const QByteArray &name)
{
    const QVariant value = property(name.constData());
    if (name == "BorderStyle") {
        m_fixedFrame = value.toString() == u"bsDialog"_s;
        if (m_fixedFrame) {
            setWindowFlags(Qt::Window | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowSystemMenuHint
                | Qt::WindowCloseButtonHint | Qt::MSWindowsFixedSizeDialogHint);
            setFixedSize(size());
        }
    } else if (name == "Position") {
        m_position = value.toString().toLatin1();
    } else if (name == "OnActivate") {
        m_activationSlot = value.toString().toLatin1();
    }
}

void TForm::placeOnFirstShow()
{
    // Measured now that the style and the fonts are those the form is drawn with.
    Platform::fitCaptions(this);
    if (m_fixedFrame)
        setFixedSize(size());
    if (m_position != "poOwnerFormCenter" && m_position != "poScreenCenter")
        return;
    QRect area;
    if (auto *ownerForm = qobject_cast<QWidget *>(m_owner.data());
        ownerForm && ownerForm->isVisible() && m_position == "poOwnerFormCenter")
        area = ownerForm->frameGeometry();
    else if (const QScreen *where = screen())
        area = where->availableGeometry();
    if (area.isValid())
        move(area.center() - rect().center());
}

// The handler runs once, from the event loop, at the first show or the first activation, whichever comes
// first: a window manager may never activate the window, and a handler that ran again (when a message box
// closes, when the user comes back from the browser) would start the session anew and lose the user's work.
void TForm::queueActivation()
{
    if (m_activationQueued)
        return;
    m_activationQueued = true;
    QMetaObject::invokeMethod(this, &TForm::runActivationHandler, Qt::QueuedConnection);
}

void TForm::runActivationHandler()
{
    if (m_activationSlot.isEmpty())
        return;
    Platform::guardHandler([this] {
        if (!QMetaObject::invokeMethod(this, m_activationSlot.constData(), Qt::DirectConnection))
            throw Exception(FormsTexts::missingActivationHandler(QString::fromLatin1(m_activationSlot)));
    });
}

// --- TApplication

TApplication::TApplication(int &argc, char **argv)
    : TApplication(Platform::recordCommandLine(argc, argv))
{
}

TApplication::TApplication(Platform::ApplicationArguments arguments)
    : QApplication(arguments.argc, arguments.argv)
{
    Application = this;

    // Qt's own texts (buttons of the message boxes, context menus, network failures) in the program's language.
    m_qtTranslationLoaded = Platform::installQtTranslation();

    Platform::registerSubstituteFonts();
}

TApplication::~TApplication()
{
    // The forms go while the application is whole: widgets must not outlive QApplication's own teardown.
    destroyForms();
    if (Application == this)
        Application = nullptr;
}

void TApplication::Initialize()
{
    const QString icon = u":/icons/ConfigurateurZembrel.ico"_s;
    if (QFile::exists(icon))
        setWindowIcon(QIcon(icon));
    setQuitOnLastWindowClosed(true);
}

void TApplication::adoptForm(QWidget *form, std::function<void()> clearReference)
{
    m_forms.push_back({form, std::move(clearReference)});
    if (!m_mainForm)
        m_mainForm = form;
}

void TApplication::destroyForms()
{
    for (auto it = m_forms.rbegin(); it != m_forms.rend(); ++it) {
        delete it->form.data();
        if (it->clearReference)
            it->clearReference();
    }
    m_forms.clear();
}

void TApplication::Run()
{
    if (!m_mainForm)
        return;
    m_mainForm->show();
    exec();
}

void TApplication::ShowException(const Exception &error)
{
    // The user ended what was running: there is nothing to tell.
    if (dynamic_cast<const EAbort *>(&error))
        return;
    Platform::showErrorMessage(error.Message());
}

bool TApplication::notify(QObject *receiver, QEvent *event)
{
    try {
        return QApplication::notify(receiver, event);
    } catch (...) {
        Platform::reportCurrentException();
        return false;
    }
}
