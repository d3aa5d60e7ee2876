// ConfigurateurZembrel: the program's visual styles.
// SPDX-License-Identifier: MIT
#include "platform/ui/StyleManager.h"

#include "platform/ui/Dialogs.h"

#include <QApplication>
#include <QColor>
#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QJsonParseError>
#include <QMetaEnum>
#include <QPalette>
#include <QStyle>
#include <QStyleFactory>

#include <memory>
#include <optional>

using namespace Qt::Literals::StringLiterals;

namespace StyleManagerTexts {
UnicodeString failure(const UnicodeString &name, const UnicodeString &reason)
{
    return u"Le style « %1 » ne peut pas être appliqué : %2. Le programme garde son apparence par défaut."_s.arg(
        name, reason);
}

// This reason and those below are fragments, without a capital or a full stop, because failure()
// sets them after a colon and adds the stop itself.
UnicodeString noWindows()
{
    return u"le programme n'a pas de fenêtres"_s;
}

UnicodeString notInResources()
{
    return u"il ne se trouve pas dans les ressources du programme"_s;
}

UnicodeString unreadableDescription(const UnicodeString &error, qsizetype offset)
{
    return u"sa description est illisible (%1, position %2)"_s.arg(error).arg(offset);
}

UnicodeString noBaseStyle()
{
    return u"sa description ne nomme pas de style de base"_s;
}

UnicodeString noStyleSheet()
{
    return u"sa feuille de style manque dans les ressources du programme"_s;
}

UnicodeString baseStyleUnavailable(const UnicodeString &baseStyle)
{
    return u"le style de base « %1 » n'est pas disponible"_s.arg(baseStyle);
}

UnicodeString unknownColourRole(const UnicodeString &role)
{
    return u"le rôle de couleur « %1 » est inconnu"_s.arg(role);
}

UnicodeString unreadableColour(const UnicodeString &role)
{
    return u"la couleur du rôle « %1 » est illisible"_s.arg(role);
}
} // namespace StyleManagerTexts

namespace {

// Kept on the application object, so that a new application starts with the default look.
constexpr char ActiveStyleProperty[] = "zembrelActiveStyle";

struct StyleFailure
{
    UnicodeString reason;
};

// A file that can't be opened gives nullopt, an empty one an empty array: an empty style.qss is
// accepted as a sheet without rules, while an empty style.json is refused as unreadable.
std::optional<QByteArray> readResource(const UnicodeString &path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return std::nullopt;
    return file.readAll();
}

bool readColour(const QJsonValue &value, QColor &colour)
{
    if (!value.isString())
        return false;
    colour = QColor::fromString(value.toString());
    return colour.isValid();
}

// Fills `palette` from {"Window": "#rrggbb", ...} for one colour group, or for all when `group` is All.
void readPaletteGroup(const QJsonObject &roles, QPalette::ColorGroup group, QPalette &palette)
{
    const QMetaEnum roleEnum = QMetaEnum::fromType<QPalette::ColorRole>();
    for (auto it = roles.begin(); it != roles.end(); ++it) {
        bool known = false;
        const int role = roleEnum.keyToValue(it.key().toLatin1().constData(), &known);
        // NColorRoles is an enumerator too, so its name is found, but it is the number of roles
        // and has no place in a palette.
        if (!known || role == QPalette::NColorRoles)
            throw StyleFailure {StyleManagerTexts::unknownColourRole(it.key())};
        QColor colour;
        if (!readColour(it.value(), colour))
            throw StyleFailure {StyleManagerTexts::unreadableColour(it.key())};
        palette.setColor(group, QPalette::ColorRole(role), colour);
    }
}

struct StyleDescription
{
    QString baseStyle;
    QJsonObject palette;
    QString styleSheet;
};

// The base style's own palette with the roles of the description laid over it.
QPalette paletteOver(const QStyle &base, const QJsonObject &description)
{
    QPalette palette = base.standardPalette();
    // The common colours go first, since All writes the active, inactive and disabled groups
    // alike. With Text "#000000" under "all" and "#808080" under "disabled", disabled text ends as
    // #808080; in the reverse order it would end as #000000. A missing group reads as an empty
    // object and changes nothing.
    readPaletteGroup(description.value(u"all"_s).toObject(), QPalette::All, palette);
    readPaletteGroup(description.value(u"disabled"_s).toObject(), QPalette::Disabled, palette);
    readPaletteGroup(description.value(u"inactive"_s).toObject(), QPalette::Inactive, palette);
    return palette;
}

StyleDescription loadDescription(const UnicodeString &name)
{
    const UnicodeString folder = u":/styles/"_s + name + u'/';
    const std::optional<QByteArray> json = readResource(folder + u"style.json"_s);
    if (!json)
        throw StyleFailure {StyleManagerTexts::notInResources()};

    QJsonParseError parseError;
    const QJsonDocument document = QJsonDocument::fromJson(*json, &parseError);
    if (!document.isObject())
        throw StyleFailure {StyleManagerTexts::unreadableDescription(parseError.errorString(), parseError.offset)};
    const QJsonObject root = document.object();

    StyleDescription description;
    description.baseStyle = root.value(u"base"_s).toString();
    if (description.baseStyle.isEmpty())
        throw StyleFailure {StyleManagerTexts::noBaseStyle()};

    // Optional, unlike the base style and the sheet: without it the base style's own palette is
    // used as it stands.
    description.palette = root.value(u"palette"_s).toObject();

    const std::optional<QByteArray> sheet = readResource(folder + u"style.qss"_s);
    if (!sheet)
        throw StyleFailure {StyleManagerTexts::noStyleSheet()};
    description.styleSheet = QString::fromUtf8(*sheet);
    return description;
}

} // namespace

bool TStyleManager::TrySetStyle(const UnicodeString &name, bool showErrorDialog)
{
    // Null without an application object, and also with a plain QCoreApplication, which has no
    // styles or palettes.
    auto *application = qobject_cast<QApplication *>(QCoreApplication::instance());
    try {
        if (!application)
            throw StyleFailure {StyleManagerTexts::noWindows()};
        const StyleDescription description = loadDescription(name);
        // The factory returns null for a style it doesn't know. Until release() the pointer owns
        // the style, so an error thrown by paletteOver still deletes it.
        std::unique_ptr<QStyle> base(QStyleFactory::create(description.baseStyle));
        if (!base)
            throw StyleFailure {StyleManagerTexts::baseStyleUnavailable(description.baseStyle)};
        const QPalette palette = paletteOver(*base, description.palette);
        // The application takes the style over and deletes it with itself or with the next style.
        QApplication::setStyle(base.release());
        // Set after the style, because a change of style can bring in that style's own palette.
        QApplication::setPalette(palette);
        application->setStyleSheet(description.styleSheet);
        // Recorded last, so that after a failure ActiveStyleName still gives the style applied
        // before.
        application->setProperty(ActiveStyleProperty, name);
        return true;
    } catch (const StyleFailure &failure) {
        if (showErrorDialog)
            ShowMessage(StyleManagerTexts::failure(name, failure.reason));
        return false;
    }
}

UnicodeString TStyleManager::ActiveStyleName()
{
    if (const QCoreApplication *application = QCoreApplication::instance())
        return application->property(ActiveStyleProperty).toString();
    return {};
}
