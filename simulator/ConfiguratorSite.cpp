// ConfigurateurZembrel local platform: the configurator site: its pages, its form and the quote's PDF, on the
// service's sessions and quotes.
// SPDX-License-Identifier: MIT
#include "simulator/ConfiguratorSite.h"

#include "simulator/ConfiguratorPage.h"
#include "simulator/PlatformService.h"
#include "simulator/QuotePdf.h"
#include "simulator/SiteAddresses.h"

#include <QtCore/QFile>
#include <QtCore/QUrlQuery>

using namespace Qt::Literals::StringLiterals;
using StatusCode = HttpReply::StatusCode;

namespace {

// Answers the configurator's addresses with pages built by ConfiguratorPage, a PDF or an embedded
// file, each returned as an HttpReply for the caller to send. Pages and form are refused unless
// the service knows the session, and a refusal is a notice page with its own HTTP status. The site
// keeps nothing itself: a door stored by saveForm lives in the service's quote, and pageContext
// reads it back from there for both the form and the confirmation.
HttpReply page(const QByteArray &html, StatusCode status = StatusCode::Ok)
{
    return {html, HtmlType, status, QByteArray()};
}

// Without an open quote hasQuote stays false and the configuration keeps DoorConfiguration's
// defaults, so the form can still be drawn. saveForm calls this after storing, so the confirmation
// shows what the quote now holds rather than the posted fields.
ConfiguratorPage::Context pageContext(const PlatformService &service, const QString &session, const QString &refProd,
    const QString &refFourn, const QString &idPos)
{
    ConfiguratorPage::Context context;
    context.session = session;
    context.refProd = refProd;
    context.refFourn = refFourn;
    context.idPos = idPos;
    if (const auto quote = service.currentQuote(session)) {
        context.hasQuote = true;
        context.quoteReference = quote->reference;
        context.configuration = quote->configuration;
    }
    return context;
}

} // namespace

// The service is held by reference and must outlive this object.
ConfiguratorSite::ConfiguratorSite(PlatformService &service)
    : m_service(service)
{
}

// The session is tested before the product, so a request wrong on both counts gets 403, not 404. A
// session with no open quote still gets the form; it is saveForm that refuses it.
HttpReply ConfiguratorSite::configurator(const QUrlQuery &query) const
{
    // A key absent from the query reads as an empty string, so a missing parameter needs no test
    // of its own.
    auto value = [&](const QString &key) { return query.queryItemValue(key, QUrl::FullyDecoded); };
    const QString session = value(u"session"_s);
    if (!m_service.hasSession(session)) {
        return page(ConfiguratorPage::notice(u"Session inconnue"_s,
                        u"Cette session est inconnue ou a expiré : relancez la configuration "
                        u"depuis votre logiciel de devis."_s),
            StatusCode::Forbidden);
    }
    const QString refProd = value(u"refProd"_s);
    if (refProd != u"PORTE_GAR") {
        return page(ConfiguratorPage::notice(u"Produit inconnu"_s,
                        u"Le produit « %1 » n'est pas proposé par ce configurateur."_s.arg(refProd)),
            StatusCode::NotFound);
    }
    return page(
        ConfiguratorPage::form(pageContext(m_service, session, refProd, value(u"refFourn"_s), value(u"idPos"_s))));
}

// The body is taken by value because the '+' replacement edits it. Size, session, open quote and
// fields are checked in that order, and the first failure returns before anything is stored.
// *saved is written on success alone, so the caller must pass it empty.
HttpReply ConfiguratorSite::saveForm(QByteArray formBody, std::optional<SavedDoor> *saved)
{
    // A body of exactly 65536 bytes passes, one of 65537 gets 413. The test comes before the
    // replacement below, which turns each '+' into three bytes.
    if (formBody.size() > 64 * 1024) {
        return page(ConfiguratorPage::notice(u"Formulaire refusé"_s, u"Le formulaire envoyé est trop volumineux."_s),
            StatusCode::PayloadTooLarge);
    }
    // In a form body '+' stands for a space; QUrlQuery only knows percent escapes.
    formBody.replace('+', "%20");
    const QUrlQuery form(QString::fromUtf8(formBody));
    auto value = [&](const QString &key) { return form.queryItemValue(key, QUrl::FullyDecoded); };
    const QString session = value(u"session"_s);
    const QString refProd = value(u"refProd"_s);
    const QString refFourn = value(u"refFourn"_s);
    const QString idPos = value(u"idPos"_s);
    // Built before the checks because several answers link back with it to the same session,
    // product and position. The unknown-session notice gets no link, as it would only lead to the
    // same refusal.
    const QString backUrl = SiteAddresses::configurator(m_service.baseUrl(), session, refProd, refFourn, idPos);
    if (!m_service.hasSession(session)) {
        return page(ConfiguratorPage::notice(u"Session inconnue"_s,
                        u"Cette session est inconnue ou a expiré : la configuration n'a pas été "
                        u"enregistrée."_s),
            StatusCode::Forbidden);
    }
    // A known session may have no quote yet. The dereference of currentQuote after saveDoor counts
    // on this check.
    if (!m_service.currentQuote(session)) {
        return page(ConfiguratorPage::notice(u"Aucun devis ouvert"_s,
                        u"Aucun devis n'est ouvert dans cette session : la configuration n'a pas "
                        u"été enregistrée."_s,
                        backUrl),
            StatusCode::Conflict);
    }
    DoorConfiguration door;
    QStringList errors;
    // On failure the door is dropped here, so the quote keeps the configuration it had, and the
    // page lists all the wrong fields together.
    if (!DoorConfiguration::fromForm(form, &door, &errors))
        return page(ConfiguratorPage::formErrors(errors, backUrl), StatusCode::BadRequest);

    // Must come before the two reads of the quote below, which take the reference and the
    // configuration as they stand after storing.
    m_service.saveDoor(session, door, refProd, refFourn, idPos);
    *saved = SavedDoor {session, m_service.currentQuote(session)->reference};
    return page(ConfiguratorPage::confirmation(pageContext(m_service, session, refProd, refFourn, idPos), backUrl));
}

// idPos is passed on unchanged into each link, so whichever product is chosen is configured for
// the same position.
HttpReply ConfiguratorSite::configuratorList(const QUrlQuery &query) const
{
    const QString session = query.queryItemValue(u"session"_s, QUrl::FullyDecoded);
    const QString idPos = query.queryItemValue(u"idPos"_s, QUrl::FullyDecoded);
    if (!m_service.hasSession(session)) {
        return page(ConfiguratorPage::notice(u"Session inconnue"_s, u"Cette session est inconnue ou a expiré."_s),
            StatusCode::Forbidden);
    }
    QList<std::pair<QString, QString>> products;
    for (const AssistantEntry &entry : m_service.getListAssistant()) {
        products.append({u"%1 — %2"_s.arg(entry.libProd, entry.libFourn),
            SiteAddresses::configurator(m_service.baseUrl(), session, entry.refProd, entry.refFourn, idPos)});
    }
    return page(ConfiguratorPage::productList(idPos, products));
}

// One 404 covers every case where accountQuote yields nothing, so the page does not tell an
// unknown session from an unknown reference.
HttpReply ConfiguratorSite::quotePdf(const QUrlQuery &query) const
{
    const auto quote = m_service.accountQuote(
        query.queryItemValue(u"session"_s, QUrl::FullyDecoded), query.queryItemValue(u"ref"_s, QUrl::FullyDecoded));
    if (!quote) {
        return page(
            ConfiguratorPage::notice(u"Devis introuvable"_s, u"Ce devis est introuvable."_s), StatusCode::NotFound);
    }
    // The leading :: is needed: inside this class the bare name finds the member function, which
    // hides the free one that draws the PDF.
    return {::quotePdf(*quote), "application/pdf", StatusCode::Ok, QByteArray()};
}

HttpReply ConfiguratorSite::pageFile(const QString &path)
{
    // Only the last segment is kept: "/configurateur/configurateur.css" opens
    // ":/simulator/page/configurateur.css" among the embedded resources, and the path cannot name
    // another folder.
    QFile file(u":/simulator/page/"_s + path.section(u'/', -1));
    if (!file.open(QIODevice::ReadOnly))
        return {QByteArray(), TextType, StatusCode::InternalServerError, QByteArray()};
    const bool css = path.endsWith(u".css");
    return {file.readAll(), css ? "text/css; charset=utf-8" : "text/javascript; charset=utf-8", StatusCode::Ok,
        QByteArray()};
}

HttpReply ConfiguratorSite::notFound(const QString &path)
{
    return page(
        ConfiguratorPage::notice(u"Page introuvable"_s, u"Cette plateforme ne connaît pas la page « %1 »."_s.arg(path)),
        StatusCode::NotFound);
}
