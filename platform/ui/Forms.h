// ConfigurateurZembrel: the form library's roles over Qt Widgets: forms, the application object and the
// dispatch of event handlers.
// SPDX-License-Identifier: MIT
#pragma once

#include "platform/core/CommandLine.h"
#include "platform/core/Exception.h"
#include "platform/core/TextForms.h"

#include <QApplication>
#include <QPointer>
#include <QWidget>

#include <functional>
#include <utility>
#include <vector>

using TObject = QObject;
using TComponent = QObject;

namespace Platform {

// Shows the error that the calling catch block handles in an error box. Never throws: it is what stands
// between an event handler and Qt's event loop.
void reportCurrentException() noexcept;

// Runs an event handler's body. An error that leaves the body is shown with its text and goes no further:
// an exception must never unwind through Qt's event loop, and the window stays as it is.
template <typename Body> void guardHandler(Body &&body) noexcept
{
    try {
        std::forward<Body>(body)();
    } catch (...) {
        reportCurrentException();
    }
}

} // namespace Platform

// The fixed texts of the form layer, in one place.
namespace FormsTexts {
// Shown for a thrown value that carries no message of its own.
UnicodeString unknownError();
// A layout's OnActivate names a slot that the form lacks.
UnicodeString missingActivationHandler(const UnicodeString &slot);
} // namespace FormsTexts

// A form whose layout comes from a .ui file. Besides geometry and texts, the layout may set these dynamic
// properties on the form, which the form applies:
//   BorderStyle "bsDialog"   fixed dialog frame: not resizable, no minimise or maximise box;
//   Position "poOwnerFormCenter" / "poScreenCenter"   centred over the owner form, else the screen, when
//                            first shown;
//   PixelsPerInch 96         the density the layout was drawn at: its fonts' point sizes are turned into
//                            pixel sizes at that density, since its geometry is in pixels too;
//   OnActivate "<slot>"      the activation handler, a slot without arguments, invoked once, at the first
//                            show or activation (see queueActivation).
// and on a label:
//   Picture "<file>"         the picture the label shows, drawn for the density of the screen it is on from
//                            the file and its "@2x" copy (Platform::showPicture).
class TForm : public QWidget
{
    Q_OBJECT

public:
    // The owner is the application object (which then destroys the form at shutdown) or null.
    explicit TForm(TComponent *Owner);
    ~TForm() override;

    TComponent *Owner() const { return m_owner; }
    // Closes the form; closing the main form ends the message loop.
    void Close();

    // Whether the activation handler has been started.
    bool activationHandled() const { return m_activationQueued; }

protected:
    // Builds the controls from the generated layout class and applies the layout's form properties.
    template <class Layout> void LoadLayout(Layout &layout)
    {
        layout.setupUi(this);
        layoutLoaded();
    }

    bool event(QEvent *event) override;

private:
    void layoutLoaded();
    void applyLayoutProperty(const QByteArray &name);
    void placeOnFirstShow();
    void queueActivation();
    void runActivationHandler();

    QPointer<TComponent> m_owner;
    QByteArray m_activationSlot;
    QByteArray m_position;
    bool m_fixedFrame = false;
    bool m_shown = false;
    bool m_activationQueued = false;
};

// The application object: Qt's, with the roles the entry function relies on.
class TApplication : public QApplication
{
    Q_OBJECT

public:
    // Prepares the program: the command line kept for ParamCount and ParamStr (Qt gets none of it to
    // parse), Qt's own texts in French where the translation is installed, and the faces of the layout
    // where the system lacks them. Makes itself the global Application.
    TApplication(int &argc, char **argv);
    ~TApplication() override;

    void Initialize();
    // True: the main form has its own taskbar button. Every top-level Qt window has one, so the setting is
    // kept for the callers' sake and changes nothing.
    bool MainFormOnTaskBar = false;

    // Constructs a form of class TF owned by the application into `reference`; the first form created
    // becomes the main form. An error raised by the form's constructor leaves `reference` untouched.
    // The reference is cleared when the application destroys the form.
    template <class TF> void CreateForm(TF *&reference)
    {
        TF *form = new TF(this);
        adoptForm(form, [&reference] { reference = nullptr; });
        reference = form;
    }

    QWidget *MainForm() const { return m_mainForm; }

    // Shows the main form and runs the message loop until the main form has been closed.
    void Run();

    // A message box with the error's text.
    void ShowException(const Exception &error);

    // Last line of defence: an exception that an event's receiver lets out is reported here, not unwound
    // into the event loop.
    bool notify(QObject *receiver, QEvent *event) override;

    // Whether Qt's French translation was found and installed.
    bool qtTranslationLoaded() const { return m_qtTranslationLoaded; }

private:
    explicit TApplication(Platform::ApplicationArguments arguments);

    struct OwnedForm
    {
        QPointer<QWidget> form;
        std::function<void()> clearReference;
    };

    void adoptForm(QWidget *form, std::function<void()> clearReference);
    void destroyForms();

    std::vector<OwnedForm> m_forms;
    QPointer<QWidget> m_mainForm;
    bool m_qtTranslationLoaded = false;
};

// The one application object, from its construction to its destruction.
extern TApplication *Application;
