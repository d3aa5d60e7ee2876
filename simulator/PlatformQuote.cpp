// ConfigurateurZembrel local platform: a quote document, the garage door it holds and its price.
// SPDX-License-Identifier: MIT
#include "simulator/PlatformQuote.h"

#include "simulator/MarkupEscape.h"

#include <QtCore/QJsonArray>
#include <QtCore/QJsonDocument>
#include <QtCore/QJsonObject>
#include <QtCore/QUrlQuery>
#include <QtCore/QXmlStreamWriter>

using namespace Qt::Literals::StringLiterals;

namespace DoorCatalogue {

// Holds the door catalogue, turns a posted form into a priced door and writes a quote as XML.
// fromForm accepts only the codes and ranges of the catalogue; the price functions and toXml look
// the same codes up again for amounts and labels, and tariffJson hands the same lists and limits
// to the page. Amounts stay whole cents until formatEuros or decimalAmount turns them into text.
// escapedXmlOfSize works on the result of toXml, padding and escaping it.
const QList<CatalogueChoice> &models()
{
    // Built on the first call and kept until the program ends, so pointers that find returns into
    // it stay valid.
    static const QList<CatalogueChoice> list = {
        {u"sectionnelle"_s, u"Porte sectionnelle"_s, 89000, 9500},
        {u"basculante"_s, u"Porte basculante"_s, 59000, 7000},
        {u"enroulable"_s, u"Porte enroulable"_s, 99000, 11000},
        {u"battante"_s, u"Porte battante"_s, 79000, 8500},
    };
    return list;
}

// The last two numbers are the fixed price and the price per m², in cents. unitPriceCents reads
// the price per m² of the model only: one set on a colour or a motor would reach tariffJson but
// not the price.
const QList<CatalogueChoice> &colours()
{
    static const QList<CatalogueChoice> list = {
        {u"blanc"_s, u"Blanc"_s, 0, 0},
        {u"creme"_s, u"Crème"_s, 4500, 0},
        {u"anthracite"_s, u"Gris anthracite"_s, 9000, 0},
        {u"chene"_s, u"Chêne doré"_s, 18000, 0},
    };
    return list;
}

// Having no motor is a choice like the others, with a code and a price of zero, so a null from
// find always means an unknown code.
const QList<CatalogueChoice> &motors()
{
    static const QList<CatalogueChoice> list = {
        {u"aucune"_s, u"Sans motorisation"_s, 0, 0},
        {u"standard"_s, u"Motorisation standard"_s, 39000, 0},
        {u"connectee"_s, u"Motorisation connectée"_s, 59000, 0},
    };
    return list;
}

// The comparison is exact, letter case included. The pointer leads into the list passed in and is
// valid only as long as that list; an unknown code gives null.
const CatalogueChoice *find(const QList<CatalogueChoice> &choices, const QString &code)
{
    for (const CatalogueChoice &choice : choices) {
        if (choice.code == code)
            return &choice;
    }
    return nullptr;
}

QByteArray tariffJson()
{
    auto toArray = [](const QList<CatalogueChoice> &choices) {
        QJsonArray array;
        for (const CatalogueChoice &c : choices) {
            // Prices are converted to double, JSON's kind of number, which holds whole cents of
            // this size exactly.
            array.append(QJsonObject {{u"code"_s, c.code}, {u"libelle"_s, c.label}, {u"prix"_s, double(c.priceCents)},
                {u"prixM2"_s, double(c.squareMetreCents)}});
        }
        return array;
    };
    const QJsonObject tariff {
        {u"modeles"_s, toArray(models())},
        {u"coloris"_s, toArray(colours())},
        {u"motorisations"_s, toArray(motors())},
        {u"prixHublot"_s, double(WindowCents)},
        {u"largeurMin"_s, MinWidth},
        {u"largeurMax"_s, MaxWidth},
        {u"hauteurMin"_s, MinHeight},
        {u"hauteurMax"_s, MaxHeight},
        {u"hublotsMax"_s, MaxWindows},
        {u"quantiteMin"_s, MinQuantity},
        {u"quantiteMax"_s, MaxQuantity},
    };
    // Inside a <script> element only "</" could end it early: '<' is written as a JSON escape.
    return QJsonDocument(tariff).toJson(QJsonDocument::Compact).replace("<", "\\u003c");
}

} // namespace DoorCatalogue

// A sectionnelle of 2401 by 2001 mm covers 4804401 mm²; times 9500 that is 45641809500, and adding
// 500000 before dividing by 1000000 gives 45642 cents. With the fixed 89000 it costs 134642 cents
// in blanc, with no motor and no windows. The product is far beyond 32 bits, so the cast of width
// must stay on the first factor.
qint64 DoorConfiguration::unitPriceCents() const
{
    const CatalogueChoice *m = DoorCatalogue::find(DoorCatalogue::models(), model);
    const CatalogueChoice *c = DoorCatalogue::find(DoorCatalogue::colours(), colour);
    const CatalogueChoice *e = DoorCatalogue::find(DoorCatalogue::motors(), motor);
    // A single unknown code makes the whole price 0 rather than a sum with one part left out.
    if (!m || !c || !e)
        return 0;
    // Surface in mm² times cents per m², rounded half up to the cent; the page's script does the same.
    const qint64 surfaceCents = (qint64(width) * height * m->squareMetreCents + 500000) / 1000000;
    return m->priceCents + surfaceCents + c->priceCents + e->priceCents + windows * DoorCatalogue::WindowCents;
}

// Rounding is done per door, before multiplying, so the total is exactly the quantity times the
// unit price shown.
qint64 DoorConfiguration::totalCents() const
{
    return unitPriceCents() * quantity;
}

// *errors must arrive empty, since it alone decides the outcome: a message already there would
// make a good form fail. Reading goes on after a wrong field so that one answer reports them all,
// in the order of the calls below. *configuration is written only when every field is good.
bool DoorConfiguration::fromForm(const QUrlQuery &form, DoorConfiguration *configuration, QStringList *errors)
{
    DoorConfiguration result;
    auto value = [&](const QString &key) { return form.queryItemValue(key, QUrl::FullyDecoded).trimmed(); };
    auto readChoice
        = [&](const QString &key, const QList<CatalogueChoice> &choices, const QString &label, QString *target) {
              const QString code = value(key);
              if (!DoorCatalogue::find(choices, code))
                  errors->append(u"%1 : choix « %2 » inconnu."_s.arg(label, code));
              else
                  *target = code;
          };
    auto readNumber = [&](const QString &key, int min, int max, const QString &label, const QString &unit,
                          int *target) {
        bool ok = false;
        // toInt clears ok for an empty text, for decimals such as "2400.5" and for numbers too
        // large for an int, so nothing wraps round into the range. Both bounds are themselves
        // accepted.
        const int number = value(key).toInt(&ok);
        if (!ok || number < min || number > max)
            errors->append(
                u"%1 : un nombre entier de %2 à %3%4 est attendu (reçu « %5 »)."_s.arg(label).arg(min).arg(max).arg(
                    unit, value(key)));
        else
            *target = number;
    };
    readChoice(u"modele"_s, DoorCatalogue::models(), u"Modèle"_s, &result.model);
    readNumber(u"largeur"_s, DoorCatalogue::MinWidth, DoorCatalogue::MaxWidth, u"Largeur"_s, u" mm"_s, &result.width);
    readNumber(
        u"hauteur"_s, DoorCatalogue::MinHeight, DoorCatalogue::MaxHeight, u"Hauteur"_s, u" mm"_s, &result.height);
    readChoice(u"coloris"_s, DoorCatalogue::colours(), u"Coloris"_s, &result.colour);
    readChoice(u"motorisation"_s, DoorCatalogue::motors(), u"Motorisation"_s, &result.motor);
    readNumber(u"hublots"_s, 0, DoorCatalogue::MaxWindows, u"Hublots"_s, QString(), &result.windows);
    readNumber(u"quantite"_s, DoorCatalogue::MinQuantity, DoorCatalogue::MaxQuantity, u"Quantité"_s, QString(),
        &result.quantity);
    if (!errors->isEmpty())
        return false;
    *configuration = result;
    return true;
}

// 123456705 cents gives "1234567" for the units and "05" for the cents, and reads 1 234 567,05 €
// with no-break spaces, so a line never breaks inside an amount.
QString formatEuros(qint64 cents)
{
    QString units = QString::number(cents / 100);
    // Working from the right leaves the positions still to come unchanged: "1234567" takes a space
    // at 4, then at 1. Stopping at 0 keeps "123" free of a leading space.
    for (qsizetype at = units.size() - 3; at > 0; at -= 3)
        units.insert(at, QChar(0x00A0));
    return u"%1,%2\u00A0€"_s.arg(units).arg(cents % 100, 2, 10, QChar(u'0'));
}

// A dot and no grouping, whatever the locale: 134605 cents gives "1346.05". The remainder is
// padded to two digits, or 5 cents would read as 50.
QString decimalAmount(qint64 cents)
{
    return u"%1.%2"_s.arg(cents / 100).arg(cents % 100, 2, 10, QChar(u'0'));
}

// An unknown reference is returned as it stands, so there is still something to show;
// supplierLabel does likewise.
QString productLabel(const QString &refProd)
{
    return refProd == u"PORTE_GAR" ? u"Porte de garage"_s : refProd;
}

QString supplierLabel(const QString &refFourn)
{
    return refFourn == u"ZEMBREL44" ? u"Zembrel"_s : refFourn;
}

QString PlatformQuote::toXml() const
{
    // The writer appends to this string, and the declaration is put in by assignment. That must
    // happen before the first element, or it would wipe out what had been written.
    QString xml;
    QXmlStreamWriter w(&xml);
    w.setAutoFormatting(true);
    w.setAutoFormattingIndent(2);
    // Written by hand: a writer on a QString leaves the encoding out, and the platform's documents name it.
    xml = u"<?xml version=\"1.0\" encoding=\"UTF-8\"?>"_s;
    w.writeStartElement(u"devis"_s);
    w.writeAttribute(u"reference"_s, reference);
    w.writeAttribute(u"type"_s, documentType);
    w.writeAttribute(u"compte"_s, account);

    // The element is written even when its list is empty.
    auto writeMembers = [&](const QString &element, const QList<RecordedMember> &members) {
        w.writeStartElement(element);
        for (const RecordedMember &member : members) {
            // Member names were element names of the request, so they are valid element names here too.
            w.writeTextElement(member.name, member.value);
        }
        w.writeEndElement();
    };
    writeMembers(u"document"_s, documentInfo);
    writeMembers(u"client"_s, clientInfo);

    // Until a product is chosen the document ends after the client, with no configuration and no
    // price.
    if (hasProduct) {
        w.writeStartElement(u"fournisseur"_s);
        w.writeAttribute(u"reference"_s, refFourn);
        w.writeCharacters(supplierLabel(refFourn));
        w.writeEndElement();
        w.writeStartElement(u"produit"_s);
        w.writeAttribute(u"reference"_s, refProd);
        w.writeAttribute(u"idPos"_s, idPos);
        w.writeCharacters(productLabel(refProd));
        w.writeEndElement();

        const DoorConfiguration &c = configuration;
        w.writeStartElement(u"configuration"_s);
        // The price below is worked out in both states, so a door never saved is priced on its
        // default configuration.
        w.writeAttribute(u"etat"_s, configurationSaved ? u"enregistree"_s : u"par-defaut"_s);
        auto option = [&](const QString &code, const QString &label, const QString &value, const QString &text) {
            w.writeStartElement(u"option"_s);
            w.writeAttribute(u"code"_s, code);
            w.writeAttribute(u"libelle"_s, label);
            w.writeAttribute(u"valeur"_s, value);
            w.writeCharacters(text);
            w.writeEndElement();
        };
        // A code no longer in the catalogue is shown as it is instead of leaving the text empty.
        auto label = [](const QList<CatalogueChoice> &choices, const QString &code) {
            const CatalogueChoice *choice = DoorCatalogue::find(choices, code);
            return choice ? choice->label : code;
        };
        option(u"modele"_s, u"Modèle"_s, c.model, label(DoorCatalogue::models(), c.model));
        option(u"largeur"_s, u"Largeur (mm)"_s, QString::number(c.width), u"%1 mm"_s.arg(c.width));
        option(u"hauteur"_s, u"Hauteur (mm)"_s, QString::number(c.height), u"%1 mm"_s.arg(c.height));
        option(u"coloris"_s, u"Coloris"_s, c.colour, label(DoorCatalogue::colours(), c.colour));
        option(u"motorisation"_s, u"Motorisation"_s, c.motor, label(DoorCatalogue::motors(), c.motor));
        option(u"hublots"_s, u"Hublots"_s, QString::number(c.windows),
            c.windows == 0 ? u"Sans hublot"_s : u"%1 hublot(s)"_s.arg(c.windows));
        w.writeEndElement();

        const qint64 totalHt = c.totalCents();
        // Tax is computed once on the total and rounded half up. With a rate of 10, for example,
        // 1005 cents would give 10050, plus 50, divided by 100: 101. Adding this rounded amount to
        // totalHt makes the written totals agree to the cent.
        const qint64 vat = (totalHt * DoorCatalogue::VatPercent + 50) / 100;
        w.writeStartElement(u"prix"_s);
        w.writeAttribute(u"devise"_s, u"EUR"_s);
        w.writeTextElement(u"unitaireHT"_s, decimalAmount(c.unitPriceCents()));
        w.writeTextElement(u"quantite"_s, QString::number(c.quantity));
        w.writeTextElement(u"totalHT"_s, decimalAmount(totalHt));
        w.writeTextElement(u"tauxTVA"_s, QString::number(DoorCatalogue::VatPercent));
        w.writeTextElement(u"totalTTC"_s, decimalAmount(totalHt + vat));
        w.writeEndElement();
        w.writeTextElement(u"remarque"_s, u"Délai de fabrication indicatif : quatre semaines après acceptation."_s);
    }
    w.writeEndElement();
    w.writeEndDocument();
    return xml;
}

// targetBytes counts the UTF-8 bytes of the document before escaping. The text returned is longer,
// since each '<' alone becomes four bytes.
QByteArray PlatformQuote::escapedXmlOfSize(qint64 targetBytes) const
{
    const QByteArray natural = toXml().toUtf8();
    const QByteArray closing = "</devis>";
    // The last closing tag is the root's, so padding put just before it stays inside the root
    // element and the document remains well formed.
    const qsizetype at = natural.lastIndexOf(closing);
    // A target at or below the natural size returns the document whole: it is never cut.
    if (targetBytes <= natural.size() || at < 0)
        return MarkupEscape::characterData(QString::fromUtf8(natural)).toUtf8();

    const QByteArray head = natural.left(at);
    const QByteArray tail = natural.mid(at);
    const QByteArray block
        = u"  <annexe>Ligne de remplissage pour les essais de volume : porte sectionnelle, coloris crème.</annexe>\n"_s
              .toUtf8();
    // Positive here, because head and tail together are the natural size, which the target
    // exceeds.
    const qint64 room = targetBytes - head.size() - tail.size();
    // Blocks and remainder add up to the room exactly. If a block were 100 bytes, a room of 1010
    // would take 10 blocks and a 10-byte comment, "<!--xxx-->".
    const qint64 count = room / block.size();
    const qint64 rest = room % block.size();
    // The remainder becomes one comment, or spaces when even "<!---->" would not fit.
    QByteArray filler;
    // 7 is the length of "<!---->". The comment is filled with 'x' because XML forbids "--" inside
    // one.
    if (rest >= 7)
        filler = "<!--" + QByteArray(rest - 7, 'x') + "-->";
    else
        filler = QByteArray(rest, ' ');

    // Escaping treats each character on its own, so escaped pieces joined together equal the whole
    // document escaped. The block is therefore escaped once and then repeated, whatever the
    // target. The cut falls just before a '<', so no multi-byte character is split.
    const QByteArray escapedHead = MarkupEscape::characterData(QString::fromUtf8(head)).toUtf8();
    const QByteArray escapedBlock = MarkupEscape::characterData(QString::fromUtf8(block)).toUtf8();
    const QByteArray escapedFiller = MarkupEscape::characterData(QString::fromLatin1(filler)).toUtf8();
    const QByteArray escapedTail = MarkupEscape::characterData(QString::fromUtf8(tail)).toUtf8();
    QByteArray result;
    result.reserve(escapedHead.size() + escapedBlock.size() * count + escapedFiller.size() + escapedTail.size());
    result.append(escapedHead);
    result.append(escapedBlock.repeated(count));
    result.append(escapedFiller);
    result.append(escapedTail);
    return result;
}
