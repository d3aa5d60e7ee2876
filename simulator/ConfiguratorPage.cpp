// ConfigurateurZembrel local platform: the HTML pages of the configurator.
// SPDX-License-Identifier: MIT
#include "simulator/ConfiguratorPage.h"

#include "simulator/MarkupEscape.h"
#include "simulator/PlatformAccounts.h"

using namespace Qt::Literals::StringLiterals;

namespace ConfiguratorPage {

namespace {

// Builds the configurator's HTML pages as UTF-8 bytes, matching the charset that the head
// declares. The public functions assemble the body from small field and text helpers and pass it
// to page(), which adds the head, the header and, for the form, the price data and script. page()
// escapes the title but inserts the content as it stands, so text values have to be escaped while
// the content is put together. No state is kept between calls.
QString page(const QString &title, const QString &content, bool withScript = false)
{
    // The arguments go into a single arg() call, which replaces all placeholders in one pass: a %1
    // or %2 that occurs inside the content is left alone. Chained calls would treat it as a
    // placeholder.
    QString html
        = u"<!DOCTYPE html>\n<html lang=\"fr\">\n<head>\n<meta charset=\"utf-8\">\n"
          u"<meta name=\"viewport\" content=\"width=device-width, initial-scale=1\">\n"
          u"<title>%1</title>\n<link rel=\"stylesheet\" href=\"%2\">\n</head>\n<body>\n"
          u"<header><p class=\"plateforme\">Plateforme Quorvane locale</p><h1>%1</h1></header>\n"
          u"<main>\n%3</main>\n"_s.arg(MarkupEscape::value(title), QString::fromLatin1(StyleSheetPath), content);
    if (withScript) {
        // The tariff block comes before the script, and both come after the form, so the script
        // finds them already parsed when it runs. The JSON is not escaped because HTML does not
        // decode entities inside a script element; for the same reason it must not contain a
        // closing script tag.
        html += u"<script type=\"application/json\" id=\"tarifs\">%1</script>\n"
                u"<script src=\"%2\"></script>\n"_s.arg(
                    QString::fromUtf8(DoorCatalogue::tariffJson()), QString::fromLatin1(ScriptPath));
    }
    html += u"</body>\n</html>\n"_s;
    return html;
}

// `id` serves as element id, label target and name of the posted field, and is inserted unescaped,
// so it must be a plain token. If `current` matches no choice, no option is marked and the browser
// preselects the first.
QString selectField(
    const QString &id, const QString &label, const QList<CatalogueChoice> &choices, const QString &current)
{
    QString options;
    for (const CatalogueChoice &choice : choices) {
        options += u"<option value=\"%1\"%2>%3</option>"_s.arg(MarkupEscape::value(choice.code),
            choice.code == current ? u" selected"_s : QString(), MarkupEscape::value(choice.label));
    }
    return u"<div class=\"champ\"><label for=\"%1\">%2</label><select id=\"%1\" name=\"%1\">%3</select></div>\n"_s.arg(
        id, MarkupEscape::value(label), options);
}

// The limits go into both the input's attributes and the help text. `unit` follows the upper limit
// directly and so brings its own leading space: 1, 9 and " mm" read "de 1 à 9 mm", and an empty
// unit leaves "de 1 à 9".
QString numberField(const QString &id, const QString &label, int min, int max, int value, const QString &unit)
{
    return u"<div class=\"champ\"><label for=\"%1\">%2</label>"
           u"<input type=\"number\" id=\"%1\" name=\"%1\" min=\"%3\" max=\"%4\" step=\"1\" value=\"%5\" required>"
           u"<span class=\"aide\">de %3 à %4%6</span></div>\n"_s.arg(id, MarkupEscape::value(label),
               QString::number(min), QString::number(max), QString::number(value), unit);
}

// Only the value is escaped; the name must be a plain token.
QString hidden(const QString &name, const QString &value)
{
    return u"<input type=\"hidden\" name=\"%1\" value=\"%2\">\n"_s.arg(name, MarkupEscape::value(value));
}

QString summary(const DoorConfiguration &c)
{
    // A code that the catalogue does not know is shown itself, so the row is never left without
    // its value.
    auto label = [](const QList<CatalogueChoice> &choices, const QString &code) {
        const CatalogueChoice *choice = DoorCatalogue::find(choices, code);
        return MarkupEscape::value(choice ? choice->label : code);
    };
    // Each chained arg() fills the lowest-numbered placeholders still left, so the calls must
    // follow the order of the rows. After the model has taken %1, a width of 2400 goes to %2 and a
    // height of 2000 to %3, giving "2400 × 2000 mm".
    return u"<table class=\"recapitulatif\">\n"
           u"<tr><th>Modèle</th><td>%1</td></tr>\n"
           u"<tr><th>Dimensions</th><td>%2 × %3 mm</td></tr>\n"
           u"<tr><th>Coloris</th><td>%4</td></tr>\n"
           u"<tr><th>Motorisation</th><td>%5</td></tr>\n"
           u"<tr><th>Hublots</th><td>%6</td></tr>\n"
           u"<tr><th>Quantité</th><td>%7</td></tr>\n"
           u"<tr><th>Total HT</th><td>%8</td></tr>\n"
           u"</table>\n"_s.arg(label(DoorCatalogue::models(), c.model))
               .arg(c.width)
               .arg(c.height)
               .arg(label(DoorCatalogue::colours(), c.colour), label(DoorCatalogue::motors(), c.motor))
               .arg(c.windows)
               .arg(c.quantity)
               .arg(formatEuros(c.totalCents()));
}

// The result is already escaped and goes into the markup as it is; escaping it again would show
// the entities to the reader.
QString quoteName(const Context &context)
{
    return context.quoteReference.isEmpty() ? u"le devis en cours"_s
                                            : u"le devis %1"_s.arg(MarkupEscape::value(context.quoteReference));
}

} // namespace

QByteArray form(const Context &context)
{
    const DoorConfiguration &c = context.configuration;
    QString content;
    content += u"<p class=\"contexte\">Produit : <strong>%1</strong> (%2) — fournisseur : %3 (%4)"_s.arg(
        MarkupEscape::value(productLabel(context.refProd)), MarkupEscape::value(context.refProd),
        MarkupEscape::value(supplierLabel(context.refFourn)), MarkupEscape::value(context.refFourn));
    if (!context.idPos.isEmpty())
        content += u" — position : %1"_s.arg(MarkupEscape::value(context.idPos));
    content += u"<br>Document : %1.</p>\n"_s.arg(context.hasQuote ? quoteName(context) : u"aucun devis ouvert"_s);
    if (!context.hasQuote) {
        content += u"<p class=\"avertissement\" id=\"sans-devis\">Aucun devis n'est ouvert dans cette session : "
                   u"la configuration ne pourra pas être enregistrée.</p>\n"_s;
    }
    content += u"<form id=\"formulaire\" method=\"post\" action=\"%1\">\n"_s.arg(QString::fromLatin1(SavePath));
    content += hidden(u"session"_s, context.session) + hidden(u"refProd"_s, context.refProd)
        + hidden(u"refFourn"_s, context.refFourn) + hidden(u"idPos"_s, context.idPos);
    content += u"<fieldset><legend>Votre porte de garage</legend>\n"_s;
    content += selectField(u"modele"_s, u"Modèle"_s, DoorCatalogue::models(), c.model);
    content += numberField(
        u"largeur"_s, u"Largeur (mm)"_s, DoorCatalogue::MinWidth, DoorCatalogue::MaxWidth, c.width, u" mm"_s);
    content += numberField(
        u"hauteur"_s, u"Hauteur (mm)"_s, DoorCatalogue::MinHeight, DoorCatalogue::MaxHeight, c.height, u" mm"_s);
    content += selectField(u"coloris"_s, u"Coloris"_s, DoorCatalogue::colours(), c.colour);
    content += selectField(u"motorisation"_s, u"Motorisation"_s, DoorCatalogue::motors(), c.motor);
    content += numberField(u"hublots"_s, u"Hublots"_s, 0, DoorCatalogue::MaxWindows, c.windows, QString());
    content += numberField(
        u"quantite"_s, u"Quantité"_s, DoorCatalogue::MinQuantity, DoorCatalogue::MaxQuantity, c.quantity, QString());
    content += u"</fieldset>\n"_s;
    content += u"<div class=\"prix\"><p>Prix unitaire HT : <output id=\"prix-unitaire\">%1</output></p>"
               u"<p class=\"total\">Total HT : <output id=\"prix\">%2</output></p></div>\n"_s.arg(
                   formatEuros(c.unitPriceCents()), formatEuros(c.totalCents()));
    content += u"<p id=\"erreurs\" class=\"erreurs\" role=\"alert\"></p>\n"_s;
    content += u"<button type=\"submit\" id=\"enregistrer\"%1>Enregistrer la configuration</button>\n</form>\n"_s.arg(
        context.hasQuote ? QString() : u" disabled"_s);
    return page(u"Configurateur de porte de garage"_s, content, true).toUtf8();
}

QByteArray confirmation(const Context &context, const QString &configuratorUrl)
{
    QString content = u"<p id=\"confirmation\" class=\"confirmation\" role=\"status\">"
                      u"Configuration enregistrée dans %1.</p>\n"_s.arg(quoteName(context));
    content += summary(context.configuration);
    content += u"<p>Revenez au connecteur et cliquez sur « Récupérer le devis » pour la reprendre dans votre "
               u"logiciel de devis.</p>\n"_s;
    content += u"<p><a id=\"modifier\" href=\"%1\">Modifier la configuration</a></p>\n"_s.arg(
        MarkupEscape::value(configuratorUrl));
    return page(u"Configuration enregistrée"_s, content).toUtf8();
}

// Lists the messages in the order given, each escaped on its own. The link back is the only way on
// from this page, as the refused values are not repeated.
QByteArray formErrors(const QStringList &errors, const QString &configuratorUrl)
{
    QString content = u"<p class=\"erreurs\" id=\"refus\" role=\"alert\">La configuration n'a pas été "
                      u"enregistrée :</p>\n<ul>\n"_s;
    for (const QString &error : errors)
        content += u"<li>%1</li>\n"_s.arg(MarkupEscape::value(error));
    content
        += u"</ul>\n<p><a href=\"%1\">Revenir au configurateur</a></p>\n"_s.arg(MarkupEscape::value(configuratorUrl));
    return page(u"Configuration refusée"_s, content).toUtf8();
}

// `title` is passed on unescaped because page() escapes it; doing it here too would escape it
// twice. An empty `backUrl` leaves out the link.
QByteArray notice(const QString &title, const QString &text, const QString &backUrl)
{
    QString content
        = u"<p class=\"avertissement\" id=\"message\" role=\"alert\">%1</p>\n"_s.arg(MarkupEscape::value(text));
    if (!backUrl.isEmpty())
        content += u"<p><a href=\"%1\">Revenir au configurateur</a></p>\n"_s.arg(MarkupEscape::value(backUrl));
    return page(title, content).toUtf8();
}

QByteArray productList(const QString &idPos, const QList<std::pair<QString, QString>> &productsAndUrls)
{
    // The inner text brings its own leading space, so the sentence reads correctly with and
    // without a position: "proposés pour la position 3 :" or "proposés :".
    QString content = u"<p>Configurateurs proposés%1 :</p>\n<ul>\n"_s.arg(
        idPos.isEmpty() ? QString() : u" pour la position %1"_s.arg(MarkupEscape::value(idPos)));
    // The pairs hold the label first and the address second, while the link needs them the other
    // way round.
    for (const auto &[label, url] : productsAndUrls)
        content += u"<li><a href=\"%1\">%2</a></li>\n"_s.arg(MarkupEscape::value(url), MarkupEscape::value(label));
    content += u"</ul>\n"_s;
    return page(u"Configurateurs"_s, content).toUtf8();
}

QByteArray home(const QString &endpointUrl, const QString &wsdlUrl, bool demoAccount)
{
    QString content = u"<p>Point d'accès SOAP : <code>%1</code></p>\n"
                      u"<p>Description du service : <a href=\"%2\">%2</a></p>\n"_s.arg(
                          MarkupEscape::value(endpointUrl), MarkupEscape::value(wsdlUrl));
    if (demoAccount) {
        const PlatformAccount demo = PlatformAccounts::demoAccount();
        content += u"<p>Compte de démonstration : compte « %1 », identifiant « %2 », mot de passe « %3 ».</p>\n"_s.arg(
            MarkupEscape::value(demo.compte), MarkupEscape::value(demo.identifiant),
            MarkupEscape::value(demo.motDePasse));
    }
    return page(u"Plateforme Quorvane locale"_s, content).toUtf8();
}

} // namespace ConfiguratorPage
