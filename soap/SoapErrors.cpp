// ConfigurateurZembrel: the errors of the SOAP runtime and their French texts.
// SPDX-License-Identifier: MIT
#include "soap/SoapErrors.h"

#include "platform/core/BoundedText.h"

#include <QLocale>

using namespace Qt::Literals::StringLiterals;
using Platform::boundedText;
using Platform::shownText;

namespace SoapErrors {

// Builds the French sentences that describe a failed call; the functions only return text, and
// raising the error is left to the caller. Some return a fragment that starts in lower case and
// ends with a full stop, made to follow the colon of another sentence: certificateNameMismatch
// suits tlsFailed, closedBeforeTheEnd and emptyChunkedBody suit brokenAnswer, and the compression
// fragments suit compressedAnswerUnreadable. Text quoted from the answer passes through shownText
// or boundedText, while URLs and operation names are inserted as given.
QString notRegistered(const QString &interfaceName)
{
    return u"L'interface « %1 » n'est pas enregistrée : aucun appel n'est possible."_s.arg(interfaceName);
}

QString unsendableText(const QString &operation, const QString &parameter)
{
    // Names the operation and the parameter but does not quote the value, which holds the very
    // character that cannot be transmitted.
    return u"L'appel « %1 » n'est pas envoyé : le paramètre « %2 » contient un caractère que XML ne peut pas "
           u"transmettre (caractère de contrôle ou non-caractère)."_s.arg(operation, parameter);
}

QString connectionRefused(const QString &url)
{
    return u"Impossible de joindre le service web « %1 » : la connexion a été refusée."_s.arg(url);
}

QString hostNotFound(const QString &url, const QString &host)
{
    // The two-string form of arg fills both markers in one pass, so a percent escape in the URL is
    // not taken for a marker.
    return u"Impossible de joindre le service web « %1 » : le serveur « %2 » est introuvable."_s.arg(url, host);
}

QString tlsFailed(const QString &url, const QString &detail)
{
    return u"La connexion sécurisée au service web « %1 » a échoué : %2"_s.arg(url, shownText(detail));
}

// Lists the DNS names first, then the IP addresses, each labelled with its kind. For the names a
// and b the parenthesis reads "il l'est pour : nom « a », nom « b »".
QString certificateNameMismatch(const QString &host, const QStringList &names, const QStringList &addresses)
{
    QStringList identities;
    for (const QString &name : names)
        identities.append(u"nom « %1 »"_s.arg(shownText(name)));
    for (const QString &address : addresses)
        identities.append(u"adresse IP « %1 »"_s.arg(shownText(address)));
    // With both lists empty there is nothing to join, so a separate phrase says that the
    // certificate names no server.
    const QString presented
        = identities.isEmpty() ? u"il ne nomme aucun serveur"_s : u"il l'est pour : "_s + identities.join(u", "_s);
    return u"le certificat du serveur n'est pas établi au nom de « %1 » (%2)."_s.arg(host, presented);
}

namespace {
// Uses minutes only for whole minutes from two up, so the plural is right without a further test:
// 120 gives "2 minutes", while 60 and 150 give "60 secondes" and "150 secondes". Zero and negative
// values read "1 seconde".
QString durationText(int seconds)
{
    if (seconds >= 120 && seconds % 60 == 0)
        return u"%1 minutes"_s.arg(seconds / 60);
    return seconds <= 1 ? u"1 seconde"_s : u"%1 secondes"_s.arg(seconds);
}
} // namespace

QString stalled(const QString &url, int seconds)
{
    return u"Le service web « %1 » ne répond plus : aucune donnée reçue pendant %2."_s.arg(url, durationText(seconds));
}

QString overTime(const QString &url, int seconds)
{
    return u"Le service web « %1 » n'a pas terminé sa réponse en %2 : l'échange est abandonné."_s.arg(
        url, durationText(seconds));
}

QString closedWithoutAnswer(const QString &url)
{
    // The closing words rest on the rule of HttpTransport that a request is sent once. The same
    // promise stands in interimAnswer, proxyClosed and the two authentication messages, so a
    // change to that rule concerns them all.
    return u"Le service web « %1 » a fermé la connexion sans répondre ; l'appel n'a pas été renvoyé."_s.arg(url);
}

QString brokenAnswer(const QString &url, const QString &detail)
{
    // No full stop is added, because the detail brings its own.
    return u"La réponse du service web « %1 » est arrivée incomplète ou mal découpée : %2"_s.arg(
        url, shownText(detail));
}

QString closedBeforeTheEnd()
{
    return u"la connexion a été fermée avant la fin de la réponse."_s;
}

QString emptyChunkedBody()
{
    return u"le transfert par morceaux n'a livré aucun octet."_s;
}

QString httpStatus(const QString &url, int status, const QString &reason)
{
    QString text = u"Le service web « %1 » a répondu par une erreur HTTP %2"_s.arg(url).arg(status);
    // A status line may carry no reason phrase; the parentheses are then left out. Status 503 ends
    // in "HTTP 503." without a reason and in "HTTP 503 (Unavailable)." with one.
    if (!reason.isEmpty())
        text += u" (%1)"_s.arg(shownText(reason));
    return text + u"."_s;
}

QString redirected(const QString &url, int status, const QString &reason, const QString &location)
{
    QString text = u"Le service web « %1 » a répondu par une redirection HTTP %2"_s.arg(url).arg(status);
    if (!reason.isEmpty())
        text += u" (%1)"_s.arg(shownText(reason));
    // arg applies to this literal alone, before the concatenation, so a percent sign in the URL or
    // the reason already in text is left untouched.
    return text + u" vers « %1 », qui n'est pas suivie."_s.arg(shownText(location));
}

QString exchangeFailed(const QString &url, const QString &detail)
{
    return u"L'échange avec le service web « %1 » a échoué : %2"_s.arg(url, shownText(detail));
}

QString answerTooLarge(const QString &url, qint64 mebibytes)
{
    // The limit arrives already converted to mebibytes; no division happens here.
    return u"La réponse du service web « %1 » est trop volumineuse : elle dépasse %2 Mo."_s.arg(url).arg(mebibytes);
}

QString interimAnswer(const QString &url, int status, const QString &reason)
{
    QString text = u"Le service web « %1 » a envoyé une réponse intermédiaire HTTP %2"_s.arg(url).arg(status);
    if (!reason.isEmpty())
        text += u" (%1)"_s.arg(boundedText(reason));
    return text + u" avant sa réponse, qui n'a pas pu être lue ; l'appel n'a pas été renvoyé."_s;
}

QString unreadableHeaders(const QString &url)
{
    // The function receives only the URL and cannot tell which cause applied, so the sentence
    // lists all three. The 100 is written into the text and does not follow a limit changed
    // elsewhere.
    return u"Les en-têtes HTTP de la réponse du service web « %1 » sont illisibles (plus de 100 champs, une ligne "
           u"trop longue ou une ligne sans deux-points) : la réponse est refusée."_s.arg(url);
}

QString invalidContentLength(const QString &url, const QString &value)
{
    // The value comes as text, not as a number, so that an announcement that cannot be parsed is
    // still quoted.
    return u"La réponse du service web « %1 » annonce une longueur invalide (Content-Length « %2 ») : elle est "
           u"refusée."_s.arg(url, boundedText(value));
}

QString serverAsksAuthentication(const QString &url, const QString &scheme)
{
    QString text = u"Le service web « %1 » demande une authentification"_s.arg(url);
    // The scheme is optional: when it is empty, the sentence runs straight on to the comma.
    if (!scheme.isEmpty())
        text += u" (%1)"_s.arg(boundedText(scheme));
    return text + u", que le connecteur ne fournit pas ; l'appel n'a pas été renvoyé."_s;
}

QString proxyRefused(const QString &url, const QString &proxy)
{
    return u"Impossible de joindre le service web « %1 » : le proxy « %2 » a refusé la connexion."_s.arg(url, proxy);
}

QString proxyClosed(const QString &url, const QString &proxy)
{
    // The markers stand out of order because the sentence opens with the proxy: %1 is still the
    // URL and %2 the proxy. Swapping the arguments to match the reading order would exchange the
    // two names.
    return u"Le proxy « %2 » a fermé la connexion sans transmettre de réponse du service web « %1 » ; l'appel n'a pas "
           u"été renvoyé."_s.arg(url, proxy);
}

QString proxyAsksAuthentication(const QString &url, const QString &proxy, const QString &scheme)
{
    QString text = u"Le proxy « %1 » demande une authentification"_s.arg(proxy);
    if (!scheme.isEmpty())
        text += u" (%1)"_s.arg(boundedText(scheme));
    // Here %1 is the URL, whereas in the first part it was the proxy. Each part fills its own
    // markers before they are joined, so the numbers do not clash.
    return text
        + u" pour joindre le service web « %1 », que le connecteur ne fournit pas ; l'appel n'a pas été "
          u"renvoyé."_s.arg(url);
}

QString compressedAnswerUnreadable(const QString &url, const QString &detail)
{
    // The detail is inserted as passed; compressionStacked and compressionUnknown have already
    // bounded the encoding that they quote.
    return u"La réponse compressée du service web « %1 » ne peut pas être décompressée : %2"_s.arg(url, detail);
}

QString compressionCorrupt()
{
    return u"les données compressées sont corrompues ou leur somme de contrôle (CRC) est fausse."_s;
}

QString compressionStacked(const QString &encodings)
{
    // The whole header value is quoted, not just one encoding, since the refusal is about their
    // combination.
    return u"elle annonce plusieurs compressions l'une sur l'autre (Content-Encoding « %1 »), ce qui n'est pas "
           u"accepté."_s.arg(boundedText(encodings));
}

QString compressionUnknown(const QString &encoding)
{
    return u"la compression « %1 » est inconnue."_s.arg(boundedText(encoding));
}

QString notWellFormed(const QString &detail, qint64 line, qint64 column)
{
    return u"La réponse du service web n'est pas un document XML bien formé : %1 (ligne %2, colonne %3)."_s
        .arg(shownText(detail))
        .arg(line)
        .arg(column);
}

QString notSoapEnvelope()
{
    return u"La réponse du service web n'est pas une enveloppe SOAP."_s;
}

QString notSoapAnswer(const QString &mediaType)
{
    return u"La réponse du service web n'est pas une réponse SOAP : elle est de type « %1 »."_s.arg(
        shownText(mediaType));
}

QString dtdRefused()
{
    return u"La réponse du service web contient une DTD, ce que SOAP interdit : elle est refusée."_s;
}

QString noResult(const QString &operation)
{
    return u"La réponse du service web ne contient pas de résultat pour l'opération « %1 »."_s.arg(operation);
}

QString invalidBoolean(const QString &text)
{
    return u"La réponse du service web contient une valeur booléenne invalide : « %1 »."_s.arg(shownText(text));
}

QString invalidInteger(const QString &text)
{
    return u"La réponse du service web contient un nombre entier invalide : « %1 »."_s.arg(shownText(text));
}

QString invalidEnumeration(const QString &text)
{
    return u"La réponse du service web contient une valeur d'énumération inconnue : « %1 »."_s.arg(shownText(text));
}

QString circularReference(const QString &href)
{
    return u"La réponse du service web contient une référence circulaire (« %1 »)."_s.arg(shownText(href));
}

QString unknownReference(const QString &href)
{
    return u"La réponse du service web contient une référence sans cible (« %1 »)."_s.arg(shownText(href));
}

QString externalReference(const QString &href)
{
    return u"La réponse du service web contient une référence à une ressource externe (« %1 ») : elle n'est pas "
           u"suivie."_s.arg(shownText(href));
}

QString processingInstruction(const QString &target)
{
    return u"La réponse du service web contient une instruction de traitement (« %1 »), ce que SOAP interdit : "
           u"elle est refusée."_s.arg(shownText(target));
}

QString unknownEncoding(const QString &encoding)
{
    return u"La réponse du service web est écrite dans un codage de caractères inconnu (« %1 ») : elle ne peut "
           u"pas être lue."_s.arg(shownText(encoding));
}

QString tooDeep()
{
    return u"La réponse du service web est imbriquée trop profondément pour être lue."_s;
}

QString tooManyElements(qint64 limit)
{
    // The French locale groups the digits, so 1000000 is shown in threes separated by a space; a
    // plain arg would print them unbroken. The other limits that count elements, names or bytes
    // are formatted the same way.
    return u"La réponse du service web contient plus de %1 éléments : elle n'est pas lue."_s.arg(
        QLocale(QLocale::French).toString(limit));
}

QString tooManyAttributes(int limit)
{
    return u"Un élément de la réponse du service web porte plus de %1 attributs : elle n'est pas lue."_s.arg(
        QLocale(QLocale::French).toString(limit));
}

QString tooManyNamespaces(int limit)
{
    return u"La réponse du service web déclare plus de %1 espaces de noms à la fois : elle n'est pas lue."_s.arg(
        QLocale(QLocale::French).toString(limit));
}

QString markupTooLong(qint64 mebibytes)
{
    // A size in mebibytes is short enough to be inserted without digit grouping.
    return u"La réponse du service web contient une balise de plus de %1 Mo : elle n'est pas lue."_s.arg(mebibytes);
}

QString namespaceTooLong(qint64 limit)
{
    return u"La réponse du service web déclare un espace de noms de plus de %1 octets : elle n'est pas lue."_s.arg(
        QLocale(QLocale::French).toString(limit));
}

QString tooManyPrefixes(qint64 limit)
{
    return u"La réponse du service web emploie plus de %1 préfixes d'espace de noms différents : elle n'est pas "
           u"lue."_s.arg(QLocale(QLocale::French).toString(limit));
}

QString tooManyAttributeNames(qint64 limit)
{
    return u"La réponse du service web emploie plus de %1 noms d'attributs différents : elle n'est pas lue."_s.arg(
        QLocale(QLocale::French).toString(limit));
}

QString mustUnderstandHeader(const QString &qualifiedName, const QString &nameSpace)
{
    // The namespace is mentioned only when there is one, as an entry may be unqualified. The
    // quotation marks belong to this fragment, which is why the sentence below has none around its
    // marker.
    const QString name = nameSpace.isEmpty()
        ? u"« %1 »"_s.arg(shownText(qualifiedName))
        : u"« %1 » (espace de noms « %2 »)"_s.arg(shownText(qualifiedName), shownText(nameSpace));
    return u"La réponse du service web contient l'en-tête SOAP %1, que son destinataire doit comprendre "
           u"(mustUnderstand) et que le connecteur ne connaît pas : elle est refusée."_s.arg(name);
}

QString wsdlPortMissing(const QString &location, const QString &service, const QString &port)
{
    // The sentence names the port before the service, the reverse of the parameter order, so port
    // fills %2 and service fills %3. Both are plain strings, and the compiler would not notice an
    // exchange.
    return u"La description WSDL « %1 » ne contient pas le port « %2 » du service « %3 »."_s.arg(
        location, port, service);
}

QString wsdlUnreadable(const QString &location, const QString &detail)
{
    // The detail ends the sentence and has to supply the final punctuation.
    return u"La description WSDL « %1 » ne peut pas être lue : %2"_s.arg(location, shownText(detail));
}

} // namespace SoapErrors
