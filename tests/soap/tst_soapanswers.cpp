// ConfigurateurZembrel tests: answers and faults as the service may write them, read through the real stack.
// SPDX-License-Identifier: MIT
#include "QuorvaneContract.h"
#include "service/quorvane_plinthor.h"
#include "soap/SoapErrors.h"
#include "soap/internal/SoapTree.h"
#include "soap/internal/SoapTreeBuilder.h"
#include "tests/soap/AnswerPieces.h"
#include "tests/support/CapturingServer.h"
#include "tests/support/PeakMemory.h"
#include "tests/support/SoapFixtures.h"

#include <QTest>

using namespace NS_quorvane_plinthor;
using namespace Qt::Literals::StringLiterals;

namespace {

// Checks what a caller of the service proxy gets for a given answer. For each row init() starts a
// CapturingServer and a proxy pointed at it; the test sets a CannedReply, calls the proxy, and
// outcomeOf() flattens the value or the exception into one string to compare with the table. The
// tables of stringAnswers and faults are also fed to SoapTreeBuilder without any network, sliced
// by checkPieces() and compared with expat's own reading. A row added there is therefore run in
// several ways, and must hold in all of them. Other tests look directly at the builder, at peak
// memory or at how much the server managed to send.
const QByteArray TypeNs = QString::fromUtf16(QuorvaneContract::TypeNamespace).toUtf8();

// A C1 control (CSI, which some terminals obey as ESC [) and a right-to-left override, in UTF-8.
const QByteArray Csi = "\xc2\x9b";
const QByteArray RightToLeft = "\xe2\x80\xae";

// `body` goes in as raw XML. The rows rely on the envelope to declare the prefixes they use, such
// as ns1, ns2, xsi, xsd and SOAP-ENC.
QByteArray env(const QByteArray &body)
{
    return SoapFixtures::envelope(body, TypeNs);
}

QByteArray saveAnswer(const QByteArray &result)
{
    return SoapFixtures::answer("save", result, TypeNs);
}

// An answer of save whose envelope carries `entries` in its Header, before the Body.
QByteArray withHeader(const QByteArray &entries, const QByteArray &answer = saveAnswer("<return>DEV-1</return>"))
{
    // The header is put in by replacing the Body's start tag, so the fixture has to write that tag
    // in exactly this form; otherwise the answer would come back without a header. The copy is
    // there because replace() changes the array it is called on.
    return QByteArray(answer).replace(
        "<SOAP-ENV:Body>", "<SOAP-ENV:Header>" + entries + "</SOAP-ENV:Header><SOAP-ENV:Body>");
}

// Code, text and detail are inserted unescaped, so a caller can pass markup or odd bytes, and must
// write & or < as references itself. An empty detail leaves the whole element out instead of
// writing an empty one.
QByteArray fault(const QByteArray &code, const QByteArray &text, const QByteArray &detail = {})
{
    QByteArray body = "<SOAP-ENV:Fault><faultcode>" + code + "</faultcode><faultstring>" + text + "</faultstring>";
    if (!detail.isEmpty())
        body += "<detail>" + detail + "</detail>";
    return env(body + "</SOAP-ENV:Fault>");
}

// With `typed` false only the element's qualified name tells that this is a FailureType. The
// faultcode inside is the failure's own number, distinct from the faultcode of the surrounding
// Fault.
QByteArray failureDetail(const QByteArray &code, bool typed = true)
{
    return "<ns2:FailureType" + QByteArray(typed ? " xsi:type=\"ns2:FailureType\"" : "")
        + "><faultcode xsi:type=\"xsd:int\">" + code
        + "</faultcode><faultstring>Session inconnue</faultstring><faultdetail>jeton périmé</faultdetail>"
          "</ns2:FailureType>";
}

// What a call ended in, as text the table can compare.
QString outcomeOf(const std::function<QString()> &call)
{
    // Handlers are tried in the order written, so a class deriving from another one listed here
    // must come before it, or the string would carry the base's name. An exception of another type
    // passes through and fails the test.
    try {
        return u"value:"_s + call();
    } catch (const FailureType &e) {
        // Five fields: the fault's message, then the failure's number, text and detail, then the
        // fault's code. An empty field still leaves its bar, as in "Typé|8|||SOAP-ENV:Server".
        return u"FailureType:%1|%2|%3|%4|%5"_s.arg(e.Message())
            .arg(e.faultcode)
            .arg(e.faultstring, e.faultdetail, e.FaultCode());
    } catch (const ERemotableException &e) {
        return u"ERemotableException:%1|%2"_s.arg(e.Message(), e.FaultCode());
    } catch (const HttpTransportError &e) {
        return u"HttpTransportError:"_s + e.Message();
    } catch (const SoapError &e) {
        return u"SoapError:"_s + e.Message();
    }
}

// `*` stands for any text; everything else must match in order, from the start.
bool matchesWildcards(const QString &text, const QString &pattern)
{
    // "HttpTransportError:*erreur HTTP 500*" splits into a start, a middle and an empty last
    // piece. The start must open the text, the middle must follow somewhere, and the empty end
    // accepts whatever remains. checkSaveOutcome() comes here only for outcomes that contain a
    // star; the others are compared whole.
    const QStringList pieces = pattern.split(u'*');
    if (!text.startsWith(pieces.front()))
        return false;
    qsizetype at = pieces.front().size();
    for (qsizetype i = 1; i < pieces.size(); ++i) {
        // The search resumes after the previous piece, which keeps the pieces in order and stops
        // two of them from matching the same characters.
        at = text.indexOf(pieces.at(i), at);
        if (at < 0)
            return false;
        at += pieces.at(i).size();
    }
    return pieces.back().isEmpty() || text.endsWith(pieces.back());
}

} // namespace

// Qt Test runs the private slots: name_data() fills the table that name() is run on row by row,
// with init() and cleanup() around each run. No reply or connection state is thus carried from one
// row to the next. A test that reuses another's rows calls that other _data function from its own.
// The helpers stand under plain `private`, where they are not taken for tests.
class TestSoapAnswers : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void init()
    {
        // The server comes first, since the proxy needs the address at which it listens.
        m_server = std::make_unique<CapturingServer>();
        m_service = MakeQuorvaneProxy(false, m_server->url(u"/ws"_s).toString());
    }

    void cleanup()
    {
        // Released in the reverse order of init(), so the proxy does not outlive the server it
        // talks to.
        m_service.reset();
        m_server.reset();
    }

    // readStringAnswer() uses all three columns, checkPieces() the answer alone. A document that
    // is not a rule refusal must therefore also read the same in expat, whatever the row expects
    // from the proxy.
    void stringAnswers_data()
    {
        QTest::addColumn<QByteArray>("answer");
        QTest::addColumn<int>("status");
        QTest::addColumn<QString>("outcome"); // exact, or a prefix ending in '*'

        QTest::newRow("plain") << saveAnswer("<return xsi:type=\"xsd:string\">DEV-000123</return>") << 200
                               << u"value:DEV-000123"_s;
        // The value is the first child of the answer element, whatever its name; the second child
        // is ignored.
        QTest::newRow("result-of-any-name")
            << saveAnswer("<reference>DEV-7</reference><other>x</other>") << 200 << u"value:DEV-7"_s;
        QTest::newRow("empty-element") << saveAnswer("<return xsi:type=\"xsd:string\"/>") << 200 << u"value:"_s;
        // Nil and empty results both compare as "value:", so these rows do not tell a null string
        // from an empty one.
        QTest::newRow("nil") << saveAnswer("<return xsi:nil=\"true\"/>") << 200 << u"value:"_s;
        QTest::newRow("text-and-cdata") << saveAnswer("<return>a<![CDATA[<b>&]]>c</return>") << 200
                                        << u"value:a<b>&c"_s;
        QTest::newRow("entities-and-accents")
            << saveAnswer("<return>&lt;x&gt; &amp; &#233;t&#xE9; crème</return>") << 200 << u"value:<x> & été crème"_s;
        // Text of descendants is joined in document order: a, 1, c, then 2, 3 and 4 from inside d,
        // then f.
        QTest::newRow("mixed-content-in-document-order")
            << saveAnswer("<return>a<b>1</b>c<d>2<e>3</e>4</d>f</return>") << 200 << u"value:a1c234f"_s;
        // XML turns a literal CR LF into one LF before the application sees it, so the carriage
        // return is gone from the value.
        QTest::newRow("line-breaks-kept") << saveAnswer("<return>a\r\nb\n</return>") << 200 << u"value:a\nb\n"_s;
        QTest::newRow("unexpected-xsi-type")
            << saveAnswer("<return xsi:type=\"xsd:int\">12</return>") << 200 << u"value:12"_s;
        QTest::newRow("soapenc-struct") << env(
            "<ns1:saveResponse xsi:type=\"SOAP-ENC:Struct\"><return>S1</return></ns1:saveResponse>")
                                        << 200 << u"value:S1"_s;
        // The href "#ref1" leads to the element whose id is "ref1". Its root mark of 0 says that
        // it is a referenced value and not an answer entry.
        QTest::newRow("multiref-result") << env("<ns1:saveResponse><return href=\"#ref1\"/></ns1:saveResponse>"
                                                "<multiRef id=\"ref1\" SOAP-ENC:root=\"0\">DEV-9</multiRef>")
                                         << 200 << u"value:DEV-9"_s;
        // The referenced value now stands first in the Body. Taking the first entry blindly would
        // make multiRef the answer, so the root mark has to be looked at.
        QTest::newRow("multiref-before-answer-skipped")
            << env("<multiRef id=\"ref1\" SOAP-ENC:root=\"0\">DEV-9</multiRef>"
                   "<ns1:saveResponse><return href=\"#ref1\"/></ns1:saveResponse>")
            << 200 << u"value:DEV-9"_s;
        // An id counts at any depth: the target here is two levels below the entry that contains
        // it.
        QTest::newRow("multiref-deep-target") << env("<ns1:saveResponse><return href=\"#deep\"/></ns1:saveResponse>"
                                                     "<x SOAP-ENC:root=\"0\"><y><z id=\"deep\">profond</z></y></x>")
                                              << 200 << u"value:profond"_s;
        // The target of a reference may itself be a reference: #a leads to an element that points
        // to #b, whose text is the value.
        QTest::newRow("multiref-chain") << env(
            "<ns1:saveResponse><return href=\"#a\"/></ns1:saveResponse>"
            "<m id=\"a\" href=\"#b\" SOAP-ENC:root=\"0\"/><m id=\"b\" SOAP-ENC:root=\"0\">fin</m>")
                                        << 200 << u"value:fin"_s;
        // Here a points to b and b back to a. Following references without remembering where one
        // has been would never end.
        QTest::newRow("multiref-cycle") << env(
            "<ns1:saveResponse><return href=\"#a\"/></ns1:saveResponse>"
            "<m id=\"a\" href=\"#b\" SOAP-ENC:root=\"0\"/><m id=\"b\" href=\"#a\" SOAP-ENC:root=\"0\"/>")
                                        << 200
                                        << u"SoapError:La réponse du service web contient une référence circulaire*"_s;
        QTest::newRow("multiref-missing")
            << saveAnswer("<return href=\"#nowhere\"/>") << 200
            << u"SoapError:La réponse du service web contient une référence sans cible (« #nowhere »)."_s;
        QTest::newRow("answer-without-child")
            << env("<ns1:saveResponse/>") << 200 << u"SoapError:"_s + SoapErrors::noResult(u"save"_s);
        QTest::newRow("empty-body") << env("") << 200 << u"SoapError:"_s + SoapErrors::noResult(u"save"_s);
        // mid(39) takes the fixture's own XML declaration off the front so that this row can write
        // another one before its DOCTYPE. The number depends on how the fixture opens the
        // envelope.
        QTest::newRow("dtd") << QByteArray("<?xml version=\"1.0\"?><!DOCTYPE x [<!ENTITY a \"b\">]>")
                + env("<ns1:saveResponse><return>&a;</return></ns1:saveResponse>").mid(39)
                             << 200 << u"SoapError:"_s + SoapErrors::dtdRefused();
        // Expanded, lol3 would be ten times lol2, itself ten times "lol": 300 bytes from three
        // short lines. The expected outcome is the refusal of the DTD, even though the status is
        // 500, so that refusal takes precedence over the HTTP error.
        QTest::newRow("entity-bomb") << QByteArray(
            "<?xml version=\"1.0\"?><!DOCTYPE lolz [<!ENTITY lol \"lol\">"
            "<!ENTITY lol2 \"&lol;&lol;&lol;&lol;&lol;&lol;&lol;&lol;&lol;&lol;\">"
            "<!ENTITY lol3 \"&lol2;&lol2;&lol2;&lol2;&lol2;&lol2;&lol2;&lol2;&lol2;&lol2;\">]>"
            "<lolz>&lol3;</lolz>") << 500
                                     << u"SoapError:"_s + SoapErrors::dtdRefused();
        // The reply is complete as far as HTTP goes; it is the document that stops after 120
        // bytes. The error therefore has to come from the XML reader.
        QTest::newRow("truncated") << saveAnswer("<return>DEV-1</return>").left(120) << 200
                                   << u"SoapError:La réponse du service web n'est pas un document XML bien formé*"_s;
        QTest::newRow("invalid-utf8") << saveAnswer("<return>\xff\xfe\xc3(</return>") << 200
                                      << u"SoapError:La réponse du service web n'est pas un document XML bien formé*"_s;
        QTest::newRow("wrong-root") << QByteArray("<?xml version=\"1.0\"?><devis><ref>1</ref></devis>") << 200
                                    << u"SoapError:"_s + SoapErrors::notSoapEnvelope();
        // The body is no XML document and the status says failure. The caller is told the HTTP
        // status, which explains more than a parse error in a web page would.
        QTest::newRow("html-error-page") << QByteArray("<html><body><h1>Erreur interne</h1><br></body></html>") << 500
                                         << u"HttpTransportError:*erreur HTTP 500*"_s;
        QTest::newRow("empty-answer") << QByteArray() << 200
                                      << u"SoapError:La réponse du service web n'est pas un document XML bien formé*"_s;
        // The 5,000 elements are never closed, yet the outcome is the depth refusal: the bound is
        // met while reading, before the missing end tags can matter.
        QTest::newRow("deep-nesting") << saveAnswer(QByteArray("<a>").repeated(5000)) << 200
                                      << u"SoapError:"_s + SoapErrors::tooDeep();

        // Character data as XML 1.0 has it, whatever piece of the body each byte arrives in.
        QTest::newRow("zero-padded-references")
            << saveAnswer("<return>&#00000000000000000065;&#x000000000042;</return>") << 200 << u"value:AB"_s;
        // Values at the edges of what XML allows: a tab, the last code point of Unicode, the last
        // character before the excluded U+FFFE, and the two neighbours of the surrogate range.
        QTest::newRow("references-at-the-ends-of-unicode")
            << saveAnswer("<return>&#9;&#x10FFFF;&#xFFFD;&#xE000;&#xD7FF;</return>") << 200
            << u"value:\t"_s + QString::fromUcs4(U"\U0010FFFF\uFFFD\uE000\uD7FF");
        // Line-end handling applies to literal characters only. A carriage return written as a
        // reference survives, so "&#13;" followed by a real line feed stays CR LF.
        QTest::newRow("reference-to-a-carriage-return-kept")
            << saveAnswer("<return>a&#13;\nb&#xD;</return>") << 200 << u"value:a\r\nb\r"_s;
        // A CR on its own becomes a line feed as well. In "\r\r\n" the first CR stands alone and
        // the second belongs to the LF, which makes two line feeds and not three.
        QTest::newRow("lone-carriage-returns")
            << saveAnswer("<return>a\rb\r\r\nc\r</return>") << 200 << u"value:a\nb\n\nc\n"_s;
        // What text may not contain is "]]>" as such. Its near misses are ordinary characters:
        // "]>" after one bracket, "]] >" with a blank, and three brackets before a tag.
        QTest::newRow("brackets-without-closing-sequence")
            << saveAnswer("<return>a]>b]] >c]]]</return>") << 200 << u"value:a]>b]] >c]]]"_s;
        // The first characters of one, two, three and four UTF-8 bytes are checked at their
        // limits: 7f is the last of one byte, c2 80 the first of two, e0 a0 80 the first of three,
        // f0 90 80 80 the first of four.
        QTest::newRow("characters-of-each-length")
            << saveAnswer("<return>\x7f\xc2\x80\xe0\xa0\x80\xef\xbf\xbd\xf0\x90\x80\x80</return>") << 200
            << u"value:"_s + QString::fromUcs4(U"\x7f\x80\u0800\uFFFD\U00010000");
        // The bytes ef bb bf are a byte order mark only at the start of a document. Inside an
        // element they are a character of the value and must be kept.
        QTest::newRow("text-starting-with-zero-width-no-break-space")
            << saveAnswer("<return>\xef\xbb\xbfx</return>") << 200 << u"value:\uFEFFx"_s;
        const QString notWellFormed = u"SoapError:La réponse du service web n'est pas un document XML bien formé*"_s;
        QTest::newRow("closing-sequence-in-text") << saveAnswer("<return>a]]>b</return>") << 200 << notWellFormed;
        QTest::newRow("closing-sequence-after-reference")
            << saveAnswer("<return>]&#93;]]>b</return>") << 200 << notWellFormed;
        // The two dashes that open a comment cannot also close it. "<!-->" therefore starts a
        // comment that runs to the end of the answer without being closed.
        QTest::newRow("comment-opening-is-no-comment")
            << saveAnswer("<return>a<!-->b</return>") << 200 << notWellFormed;
        QTest::newRow("reference-past-unicode") << saveAnswer("<return>&#x110000;</return>") << 200 << notWellFormed;
        QTest::newRow("reference-huge") << saveAnswer("<return>&#99999999999999999999999;</return>") << 200
                                        << notWellFormed;
        QTest::newRow("reference-to-a-surrogate") << saveAnswer("<return>&#xD800;</return>") << 200 << notWellFormed;
        QTest::newRow("reference-to-nul") << saveAnswer("<return>&#0;</return>") << 200 << notWellFormed;
        QTest::newRow("reference-to-a-control") << saveAnswer("<return>&#x1;</return>") << 200 << notWellFormed;
        QTest::newRow("reference-with-capital-x") << saveAnswer("<return>&#X41;</return>") << 200 << notWellFormed;
        QTest::newRow("reference-without-digits") << saveAnswer("<return>&#;&#x;</return>") << 200 << notWellFormed;
        QTest::newRow("reference-unterminated") << saveAnswer("<return>&lt</return>") << 200 << notWellFormed;
        QTest::newRow("undefined-entity") << saveAnswer("<return>&nbsp;</return>") << 200 << notWellFormed;
        QTest::newRow("bare-ampersand") << saveAnswer("<return>a & b</return>") << 200 << notWellFormed;
        QTest::newRow("control-character") << saveAnswer("<return>a\x01b</return>") << 200 << notWellFormed;
        QTest::newRow("nonchar-fffe") << saveAnswer("<return>\xef\xbf\xbe</return>") << 200 << notWellFormed;
        // Both sequences spell "<" in more bytes than it needs. Accepting them would let a
        // character through under a second spelling, so UTF-8 forbids such forms.
        QTest::newRow("overlong-utf8") << saveAnswer("<return>\xc0\xbc\xe0\x80\xbc</return>") << 200 << notWellFormed;
        // These three bytes would encode U+D800, half of a surrogate pair, which is no character
        // in UTF-8.
        QTest::newRow("utf8-surrogate") << saveAnswer("<return>\xed\xa0\x80</return>") << 200 << notWellFormed;
        // f4 90 80 80 would be U+110000, one past the last code point.
        QTest::newRow("utf8-past-unicode") << saveAnswer("<return>\xf4\x90\x80\x80</return>") << 200 << notWellFormed;
        // c3 announces a second byte, and the "<" of the end tag comes in its place. The reader
        // must not swallow the tag as part of the character.
        QTest::newRow("utf8-cut-by-markup") << saveAnswer("<return>\xc3</return>") << 200 << notWellFormed;
        QTest::newRow("text-after-the-envelope")
            << saveAnswer("<return>DEV-1</return>") + "fin" << 200 << notWellFormed;
        // sliced(38) removes the fixture's XML declaration but keeps what follows, so that the
        // row's declaration, with its own encoding, stands in its place. The rows below do the
        // same.
        QTest::newRow("latin1-document") << QByteArray("<?xml version=\"1.0\" encoding=\"ISO-8859-1\"?>")
                + saveAnswer("<return>cr\xe8me</return>").sliced(38)
                                         << 200 << u"value:crème"_s;
        // Single-byte encodings that the parser does not know itself are read through their tables, exactly.
        QTest::newRow("windows-1252-document") << QByteArray("<?xml version=\"1.0\" encoding=\"windows-1252\"?>")
                + saveAnswer("<return>\x80\x8a\x9c\x9f \xe8\xa4</return>").sliced(38)
                                               << 200 << u"value:€Šœ\u0178 è¤"_s;
        // The byte 0x81 is assigned to no character in the table for this encoding, so the
        // document is refused where a substitute could have been read. The capital W also shows
        // that the name is matched whatever its case.
        QTest::newRow("windows-1252-byte-of-no-character")
            << QByteArray("<?xml version=\"1.0\" encoding=\"Windows-1252\"?>")
                + saveAnswer("<return>a\x81</return>").sliced(38)
            << 200 << notWellFormed;
        // The first eight bytes are the places where ISO-8859-15 differs from ISO-8859-1. Reading
        // it as the latter would give ¤ where the euro sign stands.
        QTest::newRow("iso-8859-15-document") << QByteArray("<?xml version=\"1.0\" encoding=\"ISO-8859-15\"?>")
                + saveAnswer("<return>\xa4\xa6\xa8\xb4\xb8\xbc\xbd\xbe \xa3\xe8</return>").sliced(38)
                                              << 200 << u"value:€ŠšŽžŒœŸ £è"_s;
        // In ISO-8859-1 the byte 0x80 is the control U+0080. Treating the encoding as
        // windows-1252, as web browsers do, would produce a euro sign here.
        QTest::newRow("iso-8859-1-c1-range") << QByteArray("<?xml version=\"1.0\" encoding=\"ISO-8859-1\"?>")
                + saveAnswer("<return>\x80\xa4</return>").sliced(38)
                                             << 200 << u"value:\u0080¤"_s;
        // An encoding with no table is reported by name instead of being guessed at, since a wrong
        // guess would give plausible but false text.
        QTest::newRow("unknown-encoding") << QByteArray("<?xml version=\"1.0\" encoding=\"KOI8-R\"?>")
                + saveAnswer("<return>\xc4\xc5\xd7</return>").sliced(38)
                                          << 200 << u"SoapError:"_s + SoapErrors::unknownEncoding(u"KOI8-R"_s);

        // SOAP 1.1: no processing instruction in a message (the XML declaration is none).
        QTest::newRow("processing-instruction-in-the-result") << saveAnswer(
            "<return>a<?pi d?>b</return>") << 200 << u"SoapError:"_s + SoapErrors::processingInstruction(u"pi"_s);
        QTest::newRow("processing-instruction-before-the-envelope")
            << QByteArray("<?xml version=\"1.0\"?><?style x?>") + saveAnswer("<return>DEV-1</return>").sliced(38) << 200
            << u"SoapError:"_s + SoapErrors::processingInstruction(u"style"_s);
        // A reference without '#' names another resource, which this client never fetches.
        QTest::newRow("external-reference")
            << env("<ns1:saveResponse><return href=\"m\"/></ns1:saveResponse><m id=\"m\" SOAP-ENC:root=\"0\">DEV</m>")
            << 200 << u"SoapError:"_s + SoapErrors::externalReference(u"m"_s);
        // "#" names an empty id. An element with id="" is not entered as a target, so the
        // reference counts as unknown.
        QTest::newRow("reference-to-an-empty-id")
            << env("<ns1:saveResponse><return href=\"#\"/></ns1:saveResponse><m id=\"\" SOAP-ENC:root=\"0\">DEV</m>")
            << 200 << u"SoapError:"_s + SoapErrors::unknownReference(u"#"_s);
        // A leading U+FEFF is a character of an id, a reference or a namespace, as anywhere else.
        QTest::newRow("id-with-a-leading-feff-is-another-id")
            << env("<ns1:saveResponse><return href=\"#m\"/></ns1:saveResponse>"
                   "<m id=\"\xef\xbb\xbfm\" SOAP-ENC:root=\"0\">LEURRE</m><m id=\"m\" SOAP-ENC:root=\"0\">DEV-M</m>")
            << 200 << u"value:DEV-M"_s;
        // The U+FEFF is in front of the "#", so the reference does not begin with "#" and is
        // judged to be external. The message repeats the character.
        QTest::newRow("reference-with-a-leading-feff-is-external")
            << env("<ns1:saveResponse><return href=\"\xef\xbb\xbf#m\"/></ns1:saveResponse>"
                   "<m id=\"m\" SOAP-ENC:root=\"0\">DEV</m>")
            << 200 << u"SoapError:"_s + SoapErrors::externalReference(u"\uFEFF#m"_s);
        // The namespace differs from the envelope's by one leading character. The element is then
        // a normal answer entry whose first child, faultcode, gives the value "F".
        QTest::newRow("fault-in-a-namespace-with-a-leading-feff-is-no-fault") << env(
            "<f:Fault xmlns:f=\"\xef\xbb\xbfhttp://schemas.xmlsoap.org/soap/envelope/\"><faultcode>F</faultcode>"
            "<faultstring>Panne</faultstring></f:Fault>") << 200 << u"value:F"_s;

        // An error is placed where it stands in the text, whichever part of the reader finds it (the body is on line
        // 2).
        const QString wrongAt
            = u"SoapError:La réponse du service web n'est pas un document XML bien formé : * (ligne %1, "
              u"colonne %2)."_s;
        QTest::newRow("error-position-after-a-line-break-in-text")
            << saveAnswer("<return>ab\ncd\x01</return>") << 200 << wrongAt.arg(3).arg(2);
        QTest::newRow("error-position-after-text-and-markup")
            << saveAnswer("<return>ab\r\ncd<b/>e&bad;</return>") << 200 << wrongAt.arg(3).arg(7);
        // The value of c lacks its quotes, and the error is placed on the first character after
        // the equals sign: "cd<b c=" fills columns 0 to 6.
        QTest::newRow("error-position-in-markup-after-a-line-break-in-text")
            << saveAnswer("<return>ab\ncd<b c=1/></return>") << 200 << wrongAt.arg(3).arg(7);
        QTest::newRow("error-position-after-line-breaks-in-text-and-markup")
            << saveAnswer("<return>a\nb<b\n/>cd\ne\xe9</return>") << 200 << wrongAt.arg(5).arg(1);
        // Long texts are decoded while the markup between them waits for expat: only those before the error count.
        const QByteArray fortyBytes(40, 'x');
        QTest::newRow("error-position-in-markup-between-long-texts")
            << saveAnswer("<return>" + fortyBytes + "<b c=\"1\" c=\"2\"/>" + fortyBytes + "</return>") << 200
            << wrongAt.arg(2).arg(474);
        QTest::newRow("error-position-in-markup-between-long-texts-and-line-breaks") << saveAnswer("<return>"
            + fortyBytes + "\n" + fortyBytes + "<b c=\"1\" c=\"2\"/>" + fortyBytes + "\n" + fortyBytes + "</return>")
                                                                                     << 200 << wrongAt.arg(3).arg(49);

        // What the reader must not get wrong, each the smallest answer that shows it.
        QTest::newRow("nil-false-is-a-value")
            << saveAnswer("<return xsi:nil=\"false\">DEV-N</return>") << 200 << u"value:DEV-N"_s;
        // Line breaks in an attribute value reach the reader as blanks, and the blanks around a
        // boolean are dropped, leaving "true". The text DEV-N is then not used.
        QTest::newRow("nil-with-blanks") << saveAnswer("<return xsi:nil=\" true\r\n\">DEV-N</return>") << 200
                                         << u"value:"_s;
        // A no-break space is not one of XML's blanks, so the value is not a boolean, the element
        // is not nil and its text is read.
        QTest::newRow("nil-with-no-break-space-is-no-boolean")
            << saveAnswer("<return xsi:nil=\"\xc2\xa0true\">DEV-N</return>") << 200 << u"value:DEV-N"_s;
        // The first element in document order owns the id. AnswerPieces::expected() applies the
        // same rule, so the two must change together.
        QTest::newRow("duplicate-id-resolves-to-the-first")
            << env("<ns1:saveResponse><return href=\"#d\"/></ns1:saveResponse>"
                   "<m id=\"d\" SOAP-ENC:root=\"0\">PREMIER</m><m id=\"d\" SOAP-ENC:root=\"0\">DERNIER</m>")
            << 200 << u"value:PREMIER"_s;
        // A quoted value may hold ">" and the other kind of quote. A reader that took the first
        // ">" for the end of the tag would cut it in the middle of the first attribute.
        QTest::newRow("quotes-and-gt-inside-attribute-values")
            << saveAnswer("<return a=\"l'an > 0\" b='\">\"' c=\"'\">DEV-Q</return>") << 200 << u"value:DEV-Q"_s;
        // "->", "- >" and a dash with a line break before the ">" do not close a comment; only
        // "-->" does. The text on both sides is joined.
        QTest::newRow("arrow-and-dashes-inside-a-comment")
            << saveAnswer("<return>a<!-- x->y - > -\n> -->b</return>") << 200 << u"value:ab"_s;
        // Of the four brackets before the last ">", the last two close the section and the first
        // two are content. A reader has to hold back two brackets until it sees what follows them.
        QTest::newRow("brackets-inside-cdata")
            << saveAnswer("<return><![CDATA[a]]b]>c] ]>]]]]>d</return>") << 200 << u"value:a]]b]>c] ]>]]d"_s;
        QTest::newRow("cr-lf-is-one-line-break")
            << saveAnswer("<return>a\r\nb\r\n\r\nc</return>") << 200 << u"value:a\nb\n\nc"_s;
        QTest::newRow("overlong-utf8-three-bytes")
            << saveAnswer("<return>a\xe0\x80\xbc</return>") << 200 << notWellFormed;
        // The bytes e0 9f bf would be U+07FF, the highest character that fits in two bytes, so
        // this is the upper edge of the forbidden three-byte forms.
        QTest::newRow("overlong-utf8-three-bytes-highest")
            << saveAnswer("<return>a\xe0\x9f\xbf</return>") << 200 << notWellFormed;
        // The same edge for four bytes: f0 8f bf bf would be U+FFFF, which three bytes can hold.
        QTest::newRow("overlong-utf8-four-bytes")
            << saveAnswer("<return>a\xf0\x8f\xbf\xbf</return>") << 200 << notWellFormed;
        // The number is 4294967296 + 65. Accumulated in 32 bits it would wrap to 65 and read as
        // "A", so the range must be checked while the digits are being added.
        QTest::newRow("decimal-reference-wrapping-to-a-character")
            << saveAnswer("<return>&#4294967361;</return>") << 200 << notWellFormed;
        // The hexadecimal counterpart: 0x100000041 loses its top digit in 32 bits and would leave
        // 0x41, again "A".
        QTest::newRow("hex-reference-wrapping-to-a-character")
            << saveAnswer("<return>&#x100000041;</return>") << 200 << notWellFormed;

        // The answer entry is the one SOAP-ENC:root names; entries marked otherwise and referenced values never are.
        // A header entry that the receiver must understand, and that this client knows none of, refuses the answer;
        // one for another actor, or that may be ignored, is ignored.
        const QString mustUnderstand
            = u"SoapError:"_s + SoapErrors::mustUnderstandHeader(u"t:Transaction"_s, u"urn:transaction"_s);
        QTest::newRow("header-must-understand")
            << withHeader("<t:Transaction xmlns:t=\"urn:transaction\" SOAP-ENV:mustUnderstand=\"1\">5</t:Transaction>")
            << 200 << mustUnderstand;
        // The actor "next" stands for whichever receiver gets the message, so this client is
        // addressed just as when the attribute is absent.
        QTest::newRow("header-must-understand-for-the-next-actor")
            << withHeader("<t:Transaction xmlns:t=\"urn:transaction\" SOAP-ENV:mustUnderstand=\"1\""
                          " SOAP-ENV:actor=\"http://schemas.xmlsoap.org/soap/actor/next\">5</t:Transaction>")
            << 200 << mustUnderstand;
        QTest::newRow("header-must-understand-true")
            << withHeader("<t:Transaction xmlns:t=\"urn:transaction\" SOAP-ENV:mustUnderstand=\" true \"/>") << 200
            << mustUnderstand;
        // The check has to go on past an entry without the attribute and one with "0" to reach the
        // third. Session is in a default namespace, so the message gives its name without a
        // prefix.
        QTest::newRow("header-must-understand-after-others")
            << withHeader("<a:Info xmlns:a=\"urn:a\">x</a:Info><b:Trace xmlns:b=\"urn:b\" "
                          "SOAP-ENV:mustUnderstand=\"0\"/><Session xmlns=\"urn:session\" "
                          "SOAP-ENV:mustUnderstand=\"1\"><id>9</id></Session>")
            << 200 << u"SoapError:"_s + SoapErrors::mustUnderstandHeader(u"Session"_s, u"urn:session"_s);
        QTest::newRow("header-must-understand-without-namespace")
            << withHeader("<Transaction SOAP-ENV:mustUnderstand=\"1\"/>") << 200
            << u"SoapError:"_s + SoapErrors::mustUnderstandHeader(u"Transaction"_s, QString());
        // Header processing comes first: a fault in the body does not make the header understood.
        QTest::newRow("header-must-understand-beside-a-fault") << withHeader(
            "<t:Transaction xmlns:t=\"urn:transaction\" SOAP-ENV:mustUnderstand=\"1\"/>",
            fault("SOAP-ENV:Server", "Panne")) << 200 << mustUnderstand;
        // The entry is meant for another receiver, so its mustUnderstand does not bind this client
        // and the answer is read.
        QTest::newRow("header-must-understand-for-another-actor")
            << withHeader("<t:Transaction xmlns:t=\"urn:transaction\" SOAP-ENV:mustUnderstand=\"1\""
                          " SOAP-ENV:actor=\"urn:passerelle\">5</t:Transaction>")
            << 200 << u"value:DEV-1"_s;
        QTest::newRow("header-may-be-ignored")
            << withHeader("<t:Transaction xmlns:t=\"urn:transaction\" SOAP-ENV:mustUnderstand=\"0\">5</t:Transaction>")
            << 200 << u"value:DEV-1"_s;
        QTest::newRow("header-without-must-understand")
            << withHeader("<t:Transaction xmlns:t=\"urn:transaction\">5</t:Transaction>") << 200 << u"value:DEV-1"_s;
        // Only the attribute of the envelope's namespace, on an entry itself, says so.
        QTest::newRow("must-understand-of-another-namespace")
            << withHeader("<t:Transaction xmlns:t=\"urn:transaction\" t:mustUnderstand=\"1\" mustUnderstand=\"1\"/>")
            << 200 << u"value:DEV-1"_s;
        // The attribute counts on the direct children of the Header. On an element nested inside
        // an entry it has no effect.
        QTest::newRow("must-understand-inside-an-entry") << withHeader(
            "<t:Transaction xmlns:t=\"urn:transaction\"><t:id SOAP-ENV:mustUnderstand=\"1\">5</t:id>"
            "</t:Transaction>") << 200 << u"value:DEV-1"_s;
        QTest::newRow("must-understand-in-the-body")
            << saveAnswer("<return SOAP-ENV:mustUnderstand=\"1\">DEV-1</return>") << 200 << u"value:DEV-1"_s;

        // The decoy comes first and has a child that could pass for a result. The root mark on the
        // second entry has to win over position.
        QTest::newRow("root-1-names-the-answer")
            << env("<decoy><return>LEURRE</return></decoy>"
                   "<ns1:saveResponse SOAP-ENC:root=\"1\"><return>DEV-1</return></ns1:saveResponse>")
            << 200 << u"value:DEV-1"_s;
        QTest::newRow("root-true-names-the-answer")
            << env("<decoy><return>LEURRE</return></decoy>"
                   "<ns1:saveResponse SOAP-ENC:root=\" true \"><return>DEV-2</return></ns1:saveResponse>")
            << 200 << u"value:DEV-2"_s;
        // Here the mark works by exclusion: the first entry is declared not to be the root, and
        // the next one, which has no mark, is taken.
        QTest::newRow("root-false-entry-skipped")
            << env("<decoy SOAP-ENC:root=\"false\"><return>LEURRE</return></decoy>"
                   "<ns1:saveResponse><return>DEV-3</return></ns1:saveResponse>")
            << 200 << u"value:DEV-3"_s;
        // multiRef carries no root mark. What rules it out is that an href in the Body points to
        // its id.
        QTest::newRow("referenced-multiref-before-answer")
            << env("<multiRef id=\"ref1\">DEV-4</multiRef>"
                   "<ns1:saveResponse><return href=\"#ref1\"/></ns1:saveResponse>")
            << 200 << u"value:DEV-4"_s;
        // An id alone does not make an entry a referenced value. As nothing refers to "a", it
        // remains the answer, unlike multiRef in the row above.
        QTest::newRow("unreferenced-entry-with-id-is-the-answer")
            << env("<ns1:saveResponse id=\"a\"><return>DEV-5</return></ns1:saveResponse>") << 200 << u"value:DEV-5"_s;

        // Long texts and sections are values, however long; markup is bounded.
        const QByteArray longText = QByteArray("cr\xc3\xa8me \xf0\x9f\x9a\xaa &amp; ").repeated(300'000);
        // Eighteen bytes repeated 300,000 times make 5.4 million bytes. That is more than the 5
        // MiB tag and comment refused below, which shows that their bound does not apply to text.
        const QString longValue = u"crème 🚪 & "_s.repeated(300'000);
        QTest::newRow("long-text") << saveAnswer("<return>" + longText + "</return>") << 200 << u"value:"_s + longValue;
        // A long text arrives converted in part: what follows it in the same element still comes in order.
        QTest::newRow("long-text-then-element") << saveAnswer("<return>" + longText + "<b>&lt;x</b>fin</return>") << 200
                                                << u"value:"_s + longValue + u"<xfin"_s;
        QTest::newRow("long-text-around-a-comment")
            << saveAnswer("<return>" + longText + "<!-- pause -->" + longText + "</return>") << 200
            << u"value:"_s + longValue + longValue;
        // The value passes from text to a CDATA section and back. The section's "<&>" must stay as
        // it is, while the "&amp;" around it is decoded.
        QTest::newRow("long-text-around-cdata")
            << saveAnswer("<return>" + longText + "<![CDATA[<&>]]>" + longText + "</return>") << 200
            << u"value:"_s + longValue + u"<&>"_s + longValue;
        QTest::newRow("long-cdata") << saveAnswer("<return><![CDATA[" + QByteArray(5'000'000, 'x') + "]]></return>")
                                    << 200 << u"value:"_s + QString(5'000'000, u'x');
        QTest::newRow("long-tag") << saveAnswer("<return a=\"" + QByteArray(5 * 1024 * 1024, 'x') + "\">DEV</return>")
                                  << 200 << u"SoapError:"_s + SoapErrors::markupTooLong(4);
        QTest::newRow("long-comment") << saveAnswer(
            "<return><!--" + QByteArray(5 * 1024 * 1024, 'x') + "-->DEV</return>")
                                      << 200 << u"SoapError:"_s + SoapErrors::markupTooLong(4);

        // Envelope, Body, answer and result are four of the elements.
        const QByteArray empties = QByteArray("<a/>").repeated(SoapLimits::MaxElements - 4);
        QTest::newRow("elements-up-to-the-limit")
            << saveAnswer("<return>DEV" + empties + "</return>") << 200 << u"value:DEV"_s;
        // One element more than the row above, which has exactly the limit: the bound itself is
        // allowed and the next element is refused.
        QTest::newRow("elements-over-the-limit")
            << saveAnswer("<return>DEV" + empties + "<a/></return>") << 200
            << u"SoapError:"_s + SoapErrors::tooManyElements(SoapLimits::MaxElements);
        // The attributes get distinct names because a repeated one would make the tag malformed,
        // and the row would fail for another reason.
        QByteArray attributes;
        for (int i = 0; i < SoapLimits::MaxAttributes; ++i)
            attributes += " a" + QByteArray::number(i) + "=\"\"";
        QTest::newRow("attributes-up-to-the-limit")
            << saveAnswer("<return" + attributes + ">DEV</return>") << 200 << u"value:DEV"_s;
        QTest::newRow("attributes-over-the-limit")
            << saveAnswer("<return" + attributes + " z=\"\">DEV</return>") << 200
            << u"SoapError:"_s + SoapErrors::tooManyAttributes(SoapLimits::MaxAttributes);
        // The envelope declares six namespaces.
        QByteArray declarations;
        for (int i = 0; i < SoapLimits::MaxNamespaces - 6; ++i)
            declarations += " xmlns:p" + QByteArray::number(i) + "=\"urn:p" + QByteArray::number(i) + "\"";
        QTest::newRow("namespaces-up-to-the-limit")
            << saveAnswer("<return" + declarations + ">DEV</return>") << 200 << u"value:DEV"_s;
        QTest::newRow("namespaces-over-the-limit")
            << saveAnswer("<return" + declarations + " xmlns:z=\"urn:z\">DEV</return>") << 200
            << u"SoapError:"_s + SoapErrors::tooManyNamespaces(SoapLimits::MaxNamespaces);
        QTest::newRow("namespaces-over-the-limit-across-elements")
            << saveAnswer("<return" + declarations.first(declarations.size() / 2) + "><b"
                   + declarations.sliced(declarations.size() / 2) + " xmlns:z=\"urn:z\">DEV</b></return>")
            << 200 << u"SoapError:"_s + SoapErrors::tooManyNamespaces(SoapLimits::MaxNamespaces);
        // Declarations go out of scope with their element. Three siblings that each fill the limit
        // are accepted, so the count must go down again at each end tag.
        QTest::newRow("namespaces-of-siblings-do-not-add-up")
            << saveAnswer("<return>" + ("<b" + declarations + ">D</b>").repeated(3) + "</return>") << 200
            << u"value:DDD"_s;

        // Expat writes a prefixed attribute's namespace into its name before any handler can stop it.
        const QByteArray longest(SoapLimits::MaxNamespaceBytes, 'u');
        QTest::newRow("namespace-of-the-longest-name")
            << saveAnswer("<return xmlns:q=\"" + longest + "\" q:a=\"\" q:b=\"\">DEV</return>") << 200
            << u"value:DEV"_s;
        QTest::newRow("namespace-name-over-the-limit")
            << saveAnswer("<return xmlns:q=\"" + longest + "u\" q:a=\"\" q:b=\"\">DEV</return>") << 200
            << u"SoapError:"_s + SoapErrors::namespaceTooLong(SoapLimits::MaxNamespaceBytes);
        // The prefix is used on a child and not on the tag that declares it. The refusal must not
        // depend on where the namespace is used.
        QTest::newRow("namespace-name-over-the-limit-used-below")
            << saveAnswer("<return xmlns:q='" + longest + "u'><b q:a=''>DEV</b></return>") << 200
            << u"SoapError:"_s + SoapErrors::namespaceTooLong(SoapLimits::MaxNamespaceBytes);
        // "xmlnsx" merely begins like a declaration. It is an ordinary attribute, to which the
        // bound on namespace names does not apply.
        QTest::newRow("long-value-of-an-attribute-named-like-a-declaration")
            << saveAnswer("<return xmlnsx=\"" + longest + "u\">DEV</return>") << 200 << u"value:DEV"_s;
        // Expat keeps every prefix and every attribute name for the whole document. The envelope has six
        // prefixes and one attribute name; 500 declarations per element keep within the namespaces in scope.
        const auto spread = [](qsizetype count, qsizetype perElement, const QByteArray &item) {
            // Spreads `count` items over sibling elements, `perElement` to each, replacing # by
            // the running number. With 3 items of " a#=''" and 2 per element the result is <b
            // a0='' a1=''/><b a2=''/>. The number runs on across elements, which makes the names
            // distinct over the whole document.
            QByteArray out;
            for (qsizetype i = 0; i < count; ++i) {
                if (i % perElement == 0)
                    out += i ? "/><b" : "<b";
                out += QByteArray(item).replace("#", QByteArray::number(i));
            }
            return out + "/>";
        };
        const QByteArray prefixes = spread(SoapLimits::MaxPrefixes - 6, 500, " xmlns:p#=\"u\"");
        QTest::newRow("prefixes-up-to-the-limit")
            << saveAnswer("<return>DEV" + prefixes + "</return>") << 200 << u"value:DEV"_s;
        QTest::newRow("prefixes-over-the-limit")
            << saveAnswer("<return>DEV" + prefixes + "<b xmlns:z=\"u\"/></return>") << 200
            << u"SoapError:"_s + SoapErrors::tooManyPrefixes(SoapLimits::MaxPrefixes);
        // One prefix is bound 50,000 times to different namespaces. The prefix bound counts names
        // and not bindings, so p0 adds nothing to the total.
        QTest::newRow("prefixes-bound-again-do-not-add-up")
            << saveAnswer("<return>DEV" + prefixes + spread(50'000, 1, " xmlns:p0=\"v#\"") + "</return>") << 200
            << u"value:DEV"_s;
        // One less than the limit because the envelope already uses one attribute name. Each
        // element gets as many attributes as a tag may have.
        const QByteArray names = spread(SoapLimits::MaxAttributeNames - 1, SoapLimits::MaxAttributes, " a#=\"\"");
        QTest::newRow("attribute-names-up-to-the-limit")
            << saveAnswer("<return>DEV" + names + "</return>") << 200 << u"value:DEV"_s;
        QTest::newRow("attribute-names-over-the-limit")
            << saveAnswer("<return>DEV" + names + "<b z=\"\"/></return>") << 200
            << u"SoapError:"_s + SoapErrors::tooManyAttributeNames(SoapLimits::MaxAttributeNames);
        // The 200 copies repeat names that the document has already used. They are not counted a
        // second time, although the elements hold far more attributes in all.
        QTest::newRow("attribute-names-used-again-do-not-add-up") << saveAnswer("<return>DEV" + names
            + spread(SoapLimits::MaxAttributes, SoapLimits::MaxAttributes, " a#=\"\"").repeated(200) + "</return>")
                                                                  << 200 << u"value:DEV"_s;
    }

    void stringAnswers() { readStringAnswer(CannedReply::Delivery::Whole); }

    // The same answers written by the server one byte per event-loop turn: the transport hands the reader small
    // pieces of varying size (the system joins some bytes on the way). Every cut itself is read in
    // stringAnswersInPieces, which gives the builder each piece as it is.
    void stringAnswersByteByByte_data() { stringAnswers_data(); }

    void stringAnswersByteByByte()
    {
        QFETCH(QByteArray, answer);
        // One event-loop turn per byte makes the time grow with the size of the answer. The skip
        // applies to the current row and the table goes on.
        if (answer.size() > 4096)
            QSKIP("long answers are read in large pieces only");
        readStringAnswer(CannedReply::Delivery::ByteByByte);
    }

    // The answers of the tables given to the tree builder cut at every place in two, one byte at a time and in seeded
    // mixes of pieces: the builder reads each as it reads it whole, and as expat alone reads it.
    void stringAnswersInPieces_data() { stringAnswers_data(); }
    // Uses the answer column alone: status and outcome belong to the transport and the proxy,
    // neither of which takes part here.
    void stringAnswersInPieces()
    {
        QFETCH(QByteArray, answer);
        checkPieces(answer);
    }

    void faultsInPieces_data() { faults_data(); }
    void faultsInPieces()
    {
        QFETCH(QByteArray, answer);
        checkPieces(answer);
    }

    // The shapes that cost a reader the most, smaller: read in every slicing as expat reads them.
    void costlyShapesInPieces_data()
    {
        QTest::addColumn<QByteArray>("answer");
        QTest::newRow("empty-elements-written-in-pairs")
            << saveAnswer("<return>DEV" + QByteArray("<e></e>").repeated(5'000) + "</return>");
        QTest::newRow("empty-elements-with-padding")
            << saveAnswer("<return>DEV" + ("<e></e>" + QByteArray(120, ' ')).repeated(2'000) + "</return>");
        QByteArray quote;
        for (int i = 0; i < 500; ++i)
            quote += "<ligne n=\"" + QByteArray::number(i)
                + "\"><ref>PORTE_GAR</ref><qte>2</qte><lib>porte &amp; "
                  "rail</lib></ligne>\n";
        // Many small elements with an attribute, text, a reference and line breaks, which is
        // closer to a real answer than the shapes around it.
        QTest::newRow("structured-quote") << saveAnswer("<return><devis>" + quote + "</devis></return>");
        // A hundred attributes share one prefix. In the row below, the 4 subtracted from the limit
        // is the length of "urn:", so the namespace has exactly the longest length allowed.
        QByteArray prefixed;
        for (int i = 0; i < 100; ++i)
            prefixed += " p:a" + QByteArray::number(i) + "=\"\"";
        // The longest namespace a message may declare, copied by expat into every prefixed attribute's name.
        QTest::newRow("prefixed-attributes-of-a-long-namespace") << saveAnswer("<return xmlns:p=\"urn:"
            + QByteArray(SoapLimits::MaxNamespaceBytes - 4, 'n') + "\"" + prefixed + ">DEV</return>");
        QByteArray prefixes;
        // Thirty elements with 70 declarations each give 2,100 different prefixes, q0 to q2099,
        // all bound to the same namespace.
        for (int element = 0; element < 30; ++element) {
            prefixes += "<e";
            for (int i = 0; i < 70; ++i)
                prefixes += " xmlns:q" + QByteArray::number(element * 70 + i) + "=\"urn:q\"";
            prefixes += "/>";
        }
        QTest::newRow("distinct-prefixes") << saveAnswer("<return>DEV" + prefixes + "</return>");
        QByteArray names;
        // Four elements with 1,000 attributes each, numbered on from one to the next: 4,000 names
        // that expat has to remember for the whole document.
        for (int element = 0; element < 4; ++element) {
            names += "<e";
            for (int i = 0; i < 1'000; ++i)
                names += " n" + QByteArray::number(element * 1'000 + i) + "=\"\"";
            names += "/>";
        }
        QTest::newRow("distinct-attribute-names") << saveAnswer("<return>DEV" + names + "</return>");
        // A few kilobytes under the bound: an expat that holds back its report of the tags before counts them in.
        QTest::newRow("attribute-near-the-markup-bound")
            << saveAnswer("<return a=\"" + QByteArray(SoapLimits::MaxMarkupBytes - 4096, 'v') + "\">DEV</return>");
        // The empty comments split the text into 20,000 one-letter runs, which must come out as
        // one run of text.
        QTest::newRow("text-between-empty-comments")
            << saveAnswer("<return>" + QByteArray("a<!---->").repeated(20'000) + "</return>");
        QTest::newRow("children-of-a-mebibyte")
            << saveAnswer("<return>" + ("<c>" + QByteArray(1024 * 1024, 'x') + "</c>").repeated(4) + "</return>");
    }

    void costlyShapesInPieces()
    {
        QFETCH(QByteArray, answer);
        const QByteArray whole = AnswerPieces::built(answer, {});
        // The shapes must stay within the bounds. If one were refused, the comparison with expat
        // would have nothing to say, so a lowered limit shows up here first.
        QVERIFY2(!AnswerPieces::isRuleRefusal(whole), whole.constData());
        compareOutcome(whole, AnswerPieces::expected(answer), "whole against expat alone");
        for (const qsizetype piece : {qsizetype(64 * 1024), qsizetype(1024)}) {
            if (piece == 1024 && answer.size() > 1024 * 1024)
                continue; // expat reads a long tag again from its start at each piece: seconds under a sanitizer
            compareOutcome(AnswerPieces::built(answer, AnswerPieces::evenCuts(answer.size(), piece)), whole,
                "in pieces of " + QByteArray::number(piece));
        }
        // The seed is fixed, so a failure comes back with the same cuts on the next run.
        compareOutcome(AnswerPieces::built(answer, AnswerPieces::mixedCuts(answer.size(), 19)), whole, "mixed");
    }

    void mediaTypeOfUnusableAnswers_data()
    {
        QTest::addColumn<QByteArray>("answer");
        QTest::addColumn<QByteArray>("contentType");
        QTest::addColumn<QString>("outcome");
        const QByteArray page
            = "<!DOCTYPE html>\n<html><head><title>Connexion</title></head><body>Portail<br></body></html>";
        QTest::newRow("html-page") << page << QByteArray("text/html; charset=utf-8")
                                   << u"SoapError:"_s + SoapErrors::notSoapAnswer(u"text/html"_s);
        // sliced(16) removes the DOCTYPE line: 15 characters and the line break. The outcome also
        // shows that the media type is reported in lower case.
        QTest::newRow("html-page-without-doctype") << page.sliced(16) << QByteArray("Text/HTML")
                                                   << u"SoapError:"_s + SoapErrors::notSoapAnswer(u"text/html"_s);
        // An HTML doctype is recognised by itself, even under an XML media type. The message says
        // that this is no SOAP answer, and not that a DTD was refused.
        QTest::newRow("html-page-said-to-be-xml")
            << page << QByteArray("text/xml") << u"SoapError:"_s + SoapErrors::notSoapAnswer(u"text/xml"_s);
        QTest::newRow("plain-text") << QByteArray("maintenance") << QByteArray("text/plain")
                                    << u"SoapError:"_s + SoapErrors::notSoapAnswer(u"text/plain"_s);
        // The reverse case: the DTD is not that of an HTML page, so the refusal names the DTD
        // although the media type is text/html.
        QTest::newRow("other-dtd-in-an-html-answer")
            << QByteArray("<?xml version=\"1.0\"?><!DOCTYPE x [<!ENTITY a \"b\">]><x>&a;</x>")
            << QByteArray("text/html") << u"SoapError:"_s + SoapErrors::dtdRefused();
        // The media type serves to explain an answer that cannot be read. A proper envelope is
        // read whatever type the server gives it.
        QTest::newRow("envelope-in-an-html-answer")
            << saveAnswer("<return>DEV-1</return>") << QByteArray("text/html") << u"value:DEV-1"_s;
        QTest::newRow("broken-xml-of-an-xml-type")
            << saveAnswer("<return>DEV-1</return>").left(120) << QByteArray("application/soap+xml")
            << u"SoapError:La réponse du service web n'est pas un document XML bien formé*"_s;
        QTest::newRow("broken-xml-without-type")
            << saveAnswer("<return>DEV-1</return>").left(120) << QByteArray()
            << u"SoapError:La réponse du service web n'est pas un document XML bien formé*"_s;
    }

    void mediaTypeOfUnusableAnswers()
    {
        QFETCH(QByteArray, answer);
        QFETCH(QByteArray, contentType);
        QFETCH(QString, outcome);
        CannedReply reply = CannedReply::xml(answer);
        // The header that CannedReply::xml() may have set is dropped first, so the row with an
        // empty type sends none.
        reply.headers.clear();
        if (!contentType.isEmpty())
            reply.headers = {{"Content-Type", contentType}};
        checkSaveOutcome(reply, outcome);
    }

    // A reader that refuses an answer stops its download: the rest of a hostile answer is never received.
    void refusedAnswerIsNotReceivedToItsEnd_data()
    {
        // `opening` continues the unfinished tag "<return". A ">" closes it so that the filler
        // becomes content; ' a="' starts a value that the filler makes longer and longer.
        QTest::addColumn<QByteArray>("opening");
        QTest::addColumn<QByteArray>("filler");
        QTest::addColumn<QString>("outcome");
        QTest::newRow("empty-elements") << QByteArray(">") << QByteArray("<a/>")
                                        << u"SoapError:"_s + SoapErrors::tooManyElements(SoapLimits::MaxElements);
        QTest::newRow("unclosed-elements")
            << QByteArray(">") << QByteArray("<a>") << u"SoapError:"_s + SoapErrors::tooDeep();
        QTest::newRow("endless-attribute")
            << QByteArray(" a=\"") << QByteArray("x") << u"SoapError:"_s + SoapErrors::markupTooLong(4);
    }

    void refusedAnswerIsNotReceivedToItsEnd()
    {
        QFETCH(QByteArray, opening);
        QFETCH(QByteArray, filler);
        constexpr qint64 Size = 90'000'000;
        const QByteArray answer = saveAnswer("<return");
        CannedReply reply;
        // The answer is kept up to and including the seven characters of "<return", which drops
        // the ends that the fixture wrote after it. The filler follows `opening` up to Size.
        reply.streamed
            = CannedReply::Streamed {answer.first(answer.indexOf("<return") + 7) + opening, filler, Size, "/>"};
        m_server->setReply(reply);
        QTEST(outcomeOf([&] { return m_service->save(u"S"_s); }), "outcome");
        // The count means something only where the server's sending follows what the client takes.
        // Half of the 90 million bytes leaves ample room for data already in the system's buffers
        // when the refusal comes.
        if (CapturingServer::sentBytesFollowThePeer())
            QVERIFY2(
                m_server->streamedBytesSent() < Size / 2, qPrintable(QString::number(m_server->streamedBytesSent())));
    }

    // An answer that no length frames ends with the connection: told so, the reader says whether what came is a
    // whole document, fed at once or byte by byte (where expat holds the last bytes back until the input ends).
    void answerCompleteness_data()
    {
        using Problem = SoapDocument::Problem;
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<bool>("whole");
        QTest::addColumn<int>("problem"); // what the reader's document says afterwards
        const QByteArray answer = saveAnswer("<return>DEV-1</return>");
        const QByteArray envelopeEnd = "</SOAP-ENV:Envelope>";
        const qsizetype end = answer.lastIndexOf(envelopeEnd);
        const int none = int(Problem::None);
        const int notWellFormed = int(Problem::NotWellFormed);
        QTest::newRow("whole-envelope") << answer << true << none;
        QTest::newRow("whole-envelope-without-the-last-line-end")
            << answer.first(end + envelopeEnd.size()) << true << none;
        // The two columns are independent: this document is complete, so `whole` is true, yet it
        // has no Body and finish() reports that it is not SOAP.
        QTest::newRow("empty-envelope-element")
            << QByteArray("<SOAP-ENV:Envelope xmlns:SOAP-ENV=\"http://schemas.xmlsoap.org/soap/envelope/\"/>") << true
            << int(Problem::NotSoap);
        QTest::newRow("cut-in-the-result") << answer.first(answer.indexOf("DEV-1") + 3) << false << notWellFormed;
        QTest::newRow("cut-before-the-envelope-end") << answer.first(end) << false << notWellFormed;
        QTest::newRow("cut-in-the-envelope-end-tag")
            << answer.first(end + envelopeEnd.size() - 1) << false << notWellFormed;
        // The opposite case: the page is well-formed to its last byte, but its root is no
        // envelope, so it does not count as a whole answer.
        QTest::newRow("not-an-envelope") << QByteArray("<html><body>Erreur</body></html>") << false
                                         << int(Problem::NotSoap);
        QTest::newRow("markup-after-the-envelope") << answer + "<x/>" << false << notWellFormed;
        QTest::newRow("nothing") << QByteArray() << false << notWellFormed;
    }

    void answerCompleteness()
    {
        QFETCH(QByteArray, bytes);
        QFETCH(bool, whole);
        QFETCH(int, problem);
        // Each builder gets its bytes, then the question endsWhole(), then finish(). That order is
        // the point of the test: the question ends the input, and finish() must cope with an input
        // already ended.
        SoapTreeBuilder atOnce;
        atOnce.write(bytes);
        QCOMPARE(atOnce.endsWhole(), whole);
        SoapTreeBuilder byteByByte;
        for (qsizetype i = 0; i < bytes.size(); ++i)
            byteByByte.write(QByteArrayView(bytes).sliced(i, 1));
        QCOMPARE(byteByByte.endsWhole(), whole);
        // The input ended once: the reader's document is what it would have been without the question.
        QCOMPARE(int(atOnce.finish().problem), problem);
        QCOMPARE(int(byteByByte.finish().problem), problem);
    }

    // Markup that starts in one piece and ends in the next, cut at every place: the same document as read at once.
    void answersCutInTwo_data()
    {
        QTest::addColumn<QByteArray>("answer");
        QTest::addColumn<QString>("text"); // of the result, or the number of the problem
        QTest::newRow("quoted-markup-in-attributes")
            << saveAnswer("<return a=\">\" b='/>' c=\"'\">x&lt;y<b c='>'/>z</return>") << u"x<yz"_s;
        QTest::newRow("comment-with-markup-inside") << saveAnswer("<return>a<!-- <b> > -> -->c</return>") << u"ac"_s;
        QTest::newRow("cdata-with-markup-inside")
            << saveAnswer("<return>a<![CDATA[<b c='>'>]]>c</return>") << u"a<b c='>'>c"_s;
        // One byte over the limit, with the prefix used on the same tag. Wherever the cut falls in
        // that long tag, the refusal must be the same, so `text` holds the problem's number.
        QTest::newRow("long-namespace-on-the-tag-of-its-prefix") << saveAnswer("<return xmlns:q=\""
            + QByteArray(SoapLimits::MaxNamespaceBytes + 1, 'u')
            + "\" q:a=\">\">x</return>") << QString::number(int(SoapDocument::Problem::NamespaceTooLong));
    }

    void answersCutInTwo()
    {
        QFETCH(QByteArray, answer);
        QFETCH(QString, text);
        const auto outcome = [](const SoapDocument &doc) {
            if (doc.problem != SoapDocument::Problem::None)
                return QString::number(int(doc.problem));
            // The Body's first child is the answer element, and that element's first child is the
            // result. The path is followed only when there is no problem, since a refused document
            // need not have a tree.
            return doc.body->children.front()->children.front()->textContent();
        };
        // From 1 to size - 1, so neither piece is empty.
        for (qsizetype cut = 1; cut < answer.size(); ++cut) {
            SoapTreeBuilder builder;
            builder.write(QByteArrayView(answer).first(cut));
            builder.write(QByteArrayView(answer).sliced(cut));
            const QString actual = outcome(builder.finish());
            QVERIFY2(actual == text, qPrintable(u"cut at %1: %2"_s.arg(cut).arg(actual.left(200))));
        }
    }

    // An answer in UTF-16, of either byte order, with or without its mark, is read as its UTF-8 form is, the bounds
    // of its markup included (expat alone would copy a long namespace into every prefixed name before any check),
    // however it is cut, and as expat alone reads it.
    void utf16Answers_data()
    {
        QTest::addColumn<QByteArray>("answer"); // its UTF-8 form
        // The emoji and the clef lie beyond U+FFFF and take two UTF-16 units each. The answer is
        // short enough for checkPieces() to cut it at every byte, between those units and inside
        // them too.
        QTest::newRow("text-beyond-the-basic-plane")
            << saveAnswer("<return>DEV \xf0\x9f\x98\x80 cr\xc3\xa8me &lt; \xe2\x82\xac\r\n\xf0\x9d\x84\x9e</return>");
        QByteArray quote;
        for (int i = 0; i < 40; ++i)
            quote += "<ligne n=\"" + QByteArray::number(i) + "\"><lib>porte &amp; rail \xc3\xa9</lib></ligne>\n";
        QTest::newRow("structured-quote") << saveAnswer("<return><devis>" + quote + "</devis></return>");
        QTest::newRow("namespace-too-long") << saveAnswer("<return xmlns:q=\""
            + QByteArray(SoapLimits::MaxNamespaceBytes + 1, 'u') + "\" q:a=\"\" q:b=\"\">x</return>");
        QByteArray attributes;
        // The "<=" is deliberate: it writes one attribute more than the limit, so the tag must be
        // refused.
        for (int i = 0; i <= SoapLimits::MaxAttributes; ++i)
            attributes += " a" + QByteArray::number(i) + "=\"\"";
        QTest::newRow("too-many-attributes") << saveAnswer("<return" + attributes + ">x</return>");
        // The end tag does not match. The outcome text holds line and column, and has to agree
        // between UTF-8 and UTF-16, so the column cannot be a count of bytes.
        QTest::newRow("not-well-formed") << saveAnswer("<return>a\xc3\xa9</retour>");
    }

    void utf16Answers()
    {
        QFETCH(QByteArray, answer);
        // The UTF-8 reading is the standard for all four UTF-16 forms. For the rows that break a
        // bound it is a refusal, which expat alone could not give as a reference.
        const QByteArray reference = AnswerPieces::built(answer, {});
        for (const bool bigEndian : {false, true}) {
            for (const bool mark : {true, false}) {
                const QByteArray utf16 = inUtf16(answer, bigEndian, mark);
                const QByteArray form
                    = QByteArray(bigEndian ? "big-endian" : "little-endian") + (mark ? "" : " unmarked");
                compareOutcome(AnswerPieces::built(utf16, {}), reference, form + " against the UTF-8 form");
                checkPieces(utf16);
                // The helpers return after a failure without stopping their caller. Leaving here
                // keeps one fault from being reported again for the remaining forms.
                if (QTest::currentTestFailed())
                    return;
            }
        }
    }

    // The bounds of a tag hold before expat reads it in UTF-16 too: one namespace of 2 MB on the tag of 1,000 of its
    // attributes would be copied into each of their names, 2 GB for an answer of 4 MB.
    void utf16TagBoundedBeforeExpat()
    {
        QByteArray attributes;
        for (int i = 0; i < SoapLimits::MaxAttributes; ++i)
            attributes += " p:a" + QByteArray::number(i) + "=\"\"";
        const QByteArray answer = inUtf16(
            saveAnswer("<return xmlns:p=\"urn:" + QByteArray(2'000'000, 'u') + "\"" + attributes + ">x</return>"),
            false, true);
        // The answer must be shorter than the bound on markup. Otherwise the tag could be refused
        // for its length and the namespace check would not be tested.
        QVERIFY(answer.size() < SoapLimits::MaxMarkupBytes);
        // The order matters: the answer is already built when the peak is reset and read, so
        // `grown` covers the builder's work and not the test's own strings.
        const bool measured = PeakMemory::reset();
        const std::optional<qint64> before = PeakMemory::peakBytes();
        SoapTreeBuilder builder;
        for (qsizetype fed = 0; fed < answer.size(); fed += 64 * 1024)
            builder.write(QByteArrayView(answer).sliced(fed, std::min<qsizetype>(64 * 1024, answer.size() - fed)));
        // Checked before the skip below, so the refusal is tested even on a system that does not
        // tell its peak memory.
        QCOMPARE(builder.finish().problem, SoapDocument::Problem::NamespaceTooLong);
        const std::optional<qint64> after = PeakMemory::peakBytes();
        if (!measured || !before || !after)
            QSKIP("the peak memory is not measured: the system does not say it");
        const qint64 grown = *after - *before;
        // The allowance is twice the answer plus 64 MiB, some 75 million bytes. That is loose
        // enough for buffers and allocators, and far below the 2 GB of the copies.
        QVERIFY2(grown < 2 * answer.size() + 64 * 1024 * 1024, qPrintable(u"%1 bytes"_s.arg(grown)));
    }

    // A UTF-16 answer that breaks its encoding's rules is refused, with the words expat has for it. Expat alone
    // refuses the same, but for a high surrogate before a unit that is not a low one: some of its builds make a
    // character of both (Debian's), others refuse it (the Windows build's), so that row is not held to it.
    void utf16Refusals_data()
    {
        QTest::addColumn<QByteArray>("answer");
        QTest::addColumn<QString>("detail");
        QTest::addColumn<bool>("heldToExpat");
        const QString invalid = u"not well-formed (invalid token)"_s;
        const QString incorrect = u"encoding specified in XML declaration is incorrect"_s;
        const QByteArray good = inUtf16(saveAnswer("<return>DEV-1</return>"), false, true);
        // Made without a mark, so that its bytes are found as they stand inside the marked
        // document above.
        const QByteArray value = inUtf16("DEV-1", false, false);
        // Little-endian 3d d8 is the unit D83D, a high surrogate. It takes the place of the "D",
        // and the "E" after it is no low surrogate.
        QTest::newRow("lone-high-surrogate")
            << QByteArray(good).replace(value, QByteArray("\x3d\xd8", 2) + value.sliced(2)) << invalid << false;
        // The explicit length is needed because the first byte is zero: built from the literal
        // alone, the array would be empty and the row would merely lose a letter.
        QTest::newRow("lone-low-surrogate")
            << QByteArray(good).replace(value, QByteArray("\x00\xdc", 2) + value.sliced(2)) << invalid << true;
        QTest::newRow("high-surrogate-at-the-end") << good + QByteArray("\x3d\xd8", 2) << invalid << true;
        // The appended "\n" is a single byte, half of a UTF-16 unit, so the input ends in the
        // middle of one.
        QTest::newRow("odd-byte-at-the-end") << good + "\n" << invalid << true;
        const QByteArray declaring = saveAnswer("<return>DEV-1</return>");
        // The declaration is changed before the conversion. inUtf16() then finds no UTF-8 to
        // rewrite, and the document keeps a declaration that contradicts its bytes.
        QTest::newRow("declared-single-byte")
            << inUtf16(QByteArray(declaring).replace("UTF-8", "windows-1252"), false, true) << incorrect << true;
        QTest::newRow("declared-other-byte-order")
            << inUtf16(QByteArray(declaring).replace("UTF-8", "UTF-16BE"), false, true) << incorrect << true;
    }

    void utf16Refusals()
    {
        QFETCH(QByteArray, answer);
        QFETCH(QString, detail);
        QFETCH(bool, heldToExpat);
        // The whole answer, single bytes, and pieces of seven. Seven is odd, so the cuts fall now
        // between two units and now inside one.
        for (const qsizetype piece : {answer.size(), qsizetype(1), qsizetype(7)}) {
            SoapTreeBuilder builder;
            for (qsizetype fed = 0; fed < answer.size(); fed += piece)
                builder.write(QByteArrayView(answer).sliced(fed, std::min(piece, answer.size() - fed)));
            const SoapDocument doc = builder.finish();
            QCOMPARE(doc.problem, SoapDocument::Problem::NotWellFormed);
            QCOMPARE(doc.problemDetail, detail);
        }
        if (heldToExpat) {
            const QByteArray alone = AnswerPieces::expected(answer);
            QVERIFY2(alone.startsWith("not well-formed"), alone.constData());
        }
    }

    // An element's text read after its ancestor's is the part of the ancestor's it stands for, in either order.
    void descendantTextAfterAncestorText_data()
    {
        QTest::addColumn<bool>("ancestorFirst");
        QTest::newRow("ancestor-first") << true;
        QTest::newRow("descendant-first") << false;
    }

    void descendantTextAfterAncestorText()
    {
        QFETCH(bool, ancestorFirst);
        const QByteArray longText = QByteArray("cr\xc3\xa8me \xf0\x9f\x9a\xaa &lt; ").repeated(200'000);
        const QString longValue = u"crème 🚪 < "_s.repeated(200'000);
        const SoapDocument doc = SoapTree::parse(
            saveAnswer("<return>a" + longText + "<b>\xc3\xa9<c>" + longText + "</c>d</b><e/>f</return>"));
        // Checked first, because the lines below follow the tree without testing whether its parts
        // exist.
        QCOMPARE(int(doc.problem), int(SoapDocument::Problem::None));
        const SoapElement &result = *doc.body->children.front()->children.front();
        const SoapElement &b = *result.children.front();
        const SoapElement &c = *b.children.front();
        // The text of the result in full: a, the long text, é, the long text again from c, then d
        // and f. The empty e adds nothing.
        const QString whole = u"a"_s + longValue + u"é"_s + longValue + u"df"_s;
        // In this row the ancestor's text is read before any descendant's, so the later reads meet
        // whatever that first one left behind. In the other row c is read first.
        if (ancestorFirst)
            QCOMPARE(result.textContent(), whole);
        QCOMPARE(c.textContent(), longValue);
        QCOMPARE(b.textContent(), u"é"_s + longValue + u"d"_s);
        QCOMPARE(result.children.back()->textContent(), QString());
        // Read again after the descendants, then b once more: a reading may not alter what a later
        // one returns.
        QCOMPARE(result.textContent(), whole);
        QCOMPARE(b.textContent(), u"é"_s + longValue + u"d"_s);
    }

    void booleanAnswers_data()
    {
        QTest::addColumn<QByteArray>("text");
        QTest::addColumn<QString>("outcome");
        QTest::newRow("true") << QByteArray("true") << u"value:1"_s;
        QTest::newRow("false") << QByteArray("false") << u"value:0"_s;
        QTest::newRow("one") << QByteArray("1") << u"value:1"_s;
        QTest::newRow("zero") << QByteArray("0") << u"value:0"_s;
        QTest::newRow("blanks-around") << QByteArray(" true\n") << u"value:1"_s;
        // Tabs, line ends and blanks on both sides of "0" are all dropped. The "value:0" comes
        // from QString::number() applied to the boolean.
        QTest::newRow("xml-blanks-around") << QByteArray("\t\r\n 0 \r\n\t") << u"value:0"_s;
        // XML Schema collapses the blanks of XML only: a no-break space is part of the value.
        QTest::newRow("no-break-space-before")
            << QByteArray("\xc2\xa0true") << u"SoapError:"_s + SoapErrors::invalidBoolean(u"\u00a0true"_s);
        QTest::newRow("no-break-space-after")
            << QByteArray("1\xc2\xa0") << u"SoapError:"_s + SoapErrors::invalidBoolean(u"1\u00a0"_s);
        QTest::newRow("not-a-boolean") << QByteArray("oui") << u"SoapError:"_s + SoapErrors::invalidBoolean(u"oui"_s);
    }

    void booleanAnswers()
    {
        QFETCH(QByteArray, text);
        QFETCH(QString, outcome);
        m_server->setReply(CannedReply::xml(
            SoapFixtures::answer("createDocument", "<return xsi:type=\"xsd:boolean\">" + text + "</return>", TypeNs)));
        // The boolean is written as 1 or 0, so that a value and an error message fit the same text
        // column.
        QCOMPARE(outcomeOf([&] { return QString::number(m_service->createDocument(u"S"_s)); }), outcome);
    }

    // Outcomes starting with FailureType mean that the detail was recognised and read. Those with
    // ERemotableException mean that the fault was reported by its text and code alone.
    // faultsInPieces() runs the same answers through checkPieces().
    void faults_data()
    {
        QTest::addColumn<QByteArray>("answer");
        QTest::addColumn<int>("status");
        QTest::addColumn<QString>("outcome");

        QTest::newRow("failure-by-xsi-type")
            << fault("SOAP-ENV:Server", "Identifiants invalides", failureDetail("12")) << 500
            << u"FailureType:Identifiants invalides|12|Session inconnue|jeton périmé|SOAP-ENV:Server"_s;
        QTest::newRow("failure-by-element-name") << fault("SOAP-ENV:Server", "Refus",
            failureDetail("7", false)) << 500 << u"FailureType:Refus|7|Session inconnue|jeton périmé|SOAP-ENV:Server"_s;
        QTest::newRow("failure-lowest-code") << fault("12", "Bas", failureDetail("-2147483648")) << 500
                                             << u"FailureType:Bas|-2147483648|Session inconnue|jeton périmé|12"_s;
        // The highest value of a 32-bit signed number. The next row goes one above it, and the
        // detail is then given up while the fault's own text is kept.
        QTest::newRow("failure-highest-code") << fault("Server", "Haut", failureDetail("2147483647")) << 500
                                              << u"FailureType:Haut|2147483647|Session inconnue|jeton périmé|Server"_s;
        // A detail that cannot be read does not hide the fault: its own text is what the user needs.
        QTest::newRow("failure-code-out-of-range")
            << fault("Server", "Trop", failureDetail("2147483648")) << 500 << u"ERemotableException:Trop|Server"_s;
        QTest::newRow("failure-code-not-a-number") << fault("Server", "Pas un nombre", failureDetail("douze")) << 500
                                                   << u"ERemotableException:Pas un nombre|Server"_s;
        // References occur at two levels: the detail's entry points to f1, and the faultstring
        // inside that points to s1. The empty faultdetail gives the empty field between the two
        // bars.
        QTest::newRow("failure-multiref")
            << env("<SOAP-ENV:Fault><faultcode>SOAP-ENV:Server</faultcode><faultstring>Réf</faultstring>"
                   "<detail><FailureType href=\"#f1\"/></detail></SOAP-ENV:Fault>"
                   "<multiRef id=\"f1\" xsi:type=\"ns2:FailureType\" SOAP-ENC:root=\"0\"><faultcode>3</faultcode>"
                   "<faultstring href=\"#s1\"/><faultdetail/></multiRef>"
                   "<multiRef id=\"s1\" SOAP-ENC:root=\"0\">Session inconnue</multiRef>")
            << 500 << u"FailureType:Réf|3|Session inconnue||SOAP-ENV:Server"_s;
        // Only the registered type in the type namespace is a FailureType, whatever the element is called.
        QTest::newRow("failure-name-in-no-namespace")
            << fault("SOAP-ENV:Server", "Sans espace", QByteArray(failureDetail("7", false)).replace("ns2:", "")) << 500
            << u"ERemotableException:Sans espace|SOAP-ENV:Server"_s;
        QTest::newRow("failure-name-in-another-namespace")
            << fault("SOAP-ENV:Server", "Autre espace",
                   QByteArray(failureDetail("7", false))
                       .replace("<ns2:FailureType>", "<ns2:FailureType xmlns:ns2=\"urn:autre\">"))
            << 500 << u"ERemotableException:Autre espace|SOAP-ENV:Server"_s;
        // The type has the right local name, but its prefix o is bound to another namespace.
        // Prefixes must be resolved before comparing, not just cut off.
        QTest::newRow("failure-type-in-another-namespace")
            << fault("SOAP-ENV:Server", "Autre type",
                   "<e xmlns:o=\"urn:autre\" xsi:type=\"o:FailureType\"><faultcode>7</faultcode></e>")
            << 500 << u"ERemotableException:Autre type|SOAP-ENV:Server"_s;
        // The type alone decides here, since the element is called e. Members missing from the
        // detail read as empty, which gives the three bars after 8.
        QTest::newRow("failure-typed-under-any-name")
            << fault("SOAP-ENV:Server", "Typé", "<e xsi:type=\"ns2:FailureType\"><faultcode>8</faultcode></e>") << 500
            << u"FailureType:Typé|8|||SOAP-ENV:Server"_s;
        QTest::newRow("no-detail") << fault("SOAP-ENV:Client", "Requête invalide") << 500
                                   << u"ERemotableException:Requête invalide|SOAP-ENV:Client"_s;
        // A fault's text is the user's message: XML lets C1 controls and bidirectional overrides through, which are
        // shown, not obeyed; its line breaks stay.
        QTest::newRow("fault-text-with-controls")
            << fault("SOAP-ENV:" + Csi + "Server", "Panne " + Csi + "2J " + RightToLeft + "fdp.exe\x7f") << 500
            << u"ERemotableException:Panne \\x9b2J \\u202efdp.exe\\x7f|SOAP-ENV:\\x9bServer"_s;
        QTest::newRow("fault-text-line-breaks-kept") << fault("SOAP-ENV:Server", "Ligne 1\n\tLigne 2") << 500
                                                     << u"ERemotableException:Ligne 1\n\tLigne 2|SOAP-ENV:Server"_s;
        // The controls in the fault's message are shown as "\x9b", four plain characters, also
        // when the fault carries a readable FailureType.
        QTest::newRow("failure-text-with-controls")
            << fault("SOAP-ENV:Server", "Refus " + Csi + "2J", failureDetail("12")) << 500
            << u"FailureType:Refus \\x9b2J|12|Session inconnue|jeton périmé|SOAP-ENV:Server"_s;
        QTest::newRow("unqualified-code")
            << fault("42", "Code maison") << 500 << u"ERemotableException:Code maison|42"_s;
        // The type matches but the element is nil, so there is no failure to read and the general
        // exception is raised.
        QTest::newRow("nil-failure-detail") << fault(
            "SOAP-ENV:Server", "Sans détail", "<ns2:FailureType xsi:nil=\"true\" xsi:type=\"ns2:FailureType\"/>")
                                            << 500 << u"ERemotableException:Sans détail|SOAP-ENV:Server"_s;
        QTest::newRow("other-detail") << fault("SOAP-ENV:Server", "Autre", "<trace>pile</trace>") << 500
                                      << u"ERemotableException:Autre|SOAP-ENV:Server"_s;
        // Each entry walks the same long chain of references: the answer must be read in linear time.
        QByteArray entries, chain;
        // There are 20,000 entries and a chain of 20,000 links. Walking the chain anew for each
        // entry would take 400 million steps, so the end of a chain has to be remembered.
        for (int i = 0; i < 20000; ++i) {
            entries += "<e href=\"#c0\"/>";
            chain += "<m id=\"c" + QByteArray::number(i) + "\" href=\"#c" + QByteArray::number(i + 1) + "\"/>";
        }
        QTest::newRow("detail-entries-into-long-href-chain")
            << env("<SOAP-ENV:Fault><faultcode>SOAP-ENV:Server</faultcode><faultstring>Chaîne</faultstring><detail>"
                   + entries + "</detail></SOAP-ENV:Fault>" + chain + "<m id=\"c20000\">v</m>")
            << 500 << u"ERemotableException:Chaîne|SOAP-ENV:Server"_s;
        // A fault is recognised by the Body and not by the HTTP status: with 200 it still ends in
        // an exception.
        QTest::newRow("fault-with-status-200") << fault("SOAP-ENV:Server", "Avec 200",
            failureDetail("5")) << 200 << u"FailureType:Avec 200|5|Session inconnue|jeton périmé|SOAP-ENV:Server"_s;
    }

    void faults()
    {
        QFETCH(QByteArray, answer);
        QFETCH(int, status);
        m_server->setReply(CannedReply::xml(answer, status));
        QTEST(outcomeOf([&] { return m_service->save(u"S"_s); }), "outcome");
    }

    void arrayAnswers()
    {
        // As PHP writes repeated values: an id on the first occurrence, an href on the later ones.
        m_server->setReply(CannedReply::xml(SoapFixtures::answer("getListAssistant",
            "<return SOAP-ENC:arrayType=\"ns2:assistantStruct[2]\" xsi:type=\"ns2:MyArrayOfAssistantStructType\">"
            "<item id=\"ref1\" xsi:type=\"ns2:assistantStruct\"><refProd>PORTE_GAR</refProd>"
            "<libProd>Porte de garage</libProd><refFourn>ZEMBREL44</refFourn><libFourn>Zembrel</libFourn></item>"
            "<item href=\"#ref1\"/></return>",
            TypeNs)));
        MyArrayOfAssistantStructType list = m_service->getListAssistant(u"S"_s);
        QCOMPARE(list.size(), 2);
        QCOMPARE(list.at(0)->libProd, u"Porte de garage"_s);
        QCOMPARE(list.at(1)->refFourn, u"ZEMBREL44"_s);
        // The copy holds the same record pointers. After clear() it is the one way left to reach
        // them, and the check below shows that they are still alive.
        MyArrayOfAssistantStructType copy = list;
        list.clear();
        // The array does not own its records: they outlive it and are the caller's to release.
        QCOMPARE(copy.at(0)->refProd, u"PORTE_GAR"_s);
        // Deletes one record per entry. The second item must therefore have a record of its own
        // although it refers to the first; a shared one would be deleted twice.
        qDeleteAll(copy);

        m_server->setReply(CannedReply::xml(SoapFixtures::answer("generateUrlPdf",
            "<return SOAP-ENC:arrayType=\"xsd:string[3]\" xsi:type=\"ns2:arrayOfString\">"
            "<item>http://a/1.pdf</item><item xsi:nil=\"true\"/><item href=\"#u\"/></return>"
            "<multiRef id=\"u\" SOAP-ENC:root=\"0\">http://a/3.pdf</multiRef>",
            TypeNs)));
        // The nil item keeps its place as an empty string, so the items after it do not move up,
        // and the reference is resolved in third place.
        QCOMPARE(m_service->generateUrlPdf(u"S"_s, u"DEV-1"_s),
            (QStringList {u"http://a/1.pdf"_s, QString(), u"http://a/3.pdf"_s}));
    }

    void sharedValueReadOnce()
    {
        // Many references to one long value must not make a copy each: one answer could claim gigabytes.
        m_server->setReply(CannedReply::xml(SoapFixtures::answer("generateUrlPdf",
            "<return><item href=\"#u\"/><item href=\"#u\"/><item href=\"#u\"/></return>"
            "<multiRef id=\"u\" SOAP-ENC:root=\"0\">http://a/<b>1.pdf</b></multiRef>",
            TypeNs)));
        const TStringDynArray urls = m_service->generateUrlPdf(u"S"_s, u"DEV-1"_s);
        QCOMPARE(urls, QStringList(3, u"http://a/1.pdf"_s));
        // Comparing addresses, not contents: equal ones prove that the strings share one buffer.
        // `urls` is const, so at() and constData() cannot detach a copy and spoil the test.
        QCOMPARE(urls.at(2).constData(), urls.at(0).constData());
    }

private:
    // `utf8` in UTF-16, its declaration saying so.
    static QByteArray inUtf16(const QByteArray &utf8, bool bigEndian, bool mark)
    {
        // Only a declaration of UTF-8 is rewritten; any other is left as it is, which
        // utf16Refusals_data() relies on. The input must be valid UTF-8, because fromUtf8()
        // replaces what it cannot decode.
        const QString text = QString::fromUtf8(QByteArray(utf8).replace("encoding=\"UTF-8\"", "encoding=\"UTF-16\""));
        QByteArray out = mark ? QByteArray(bigEndian ? "\xfe\xff" : "\xff\xfe") : QByteArray();
        for (const QChar c : text) {
            // A QChar is one UTF-16 unit, so a character beyond U+FFFF comes by as two, each
            // written in the chosen byte order. "A" gives 41 00 in little-endian and 00 41 in
            // big-endian.
            const char16_t unit = c.unicode();
            const char high = char(unit >> 8), low = char(unit & 0xff);
            out += bigEndian ? high : low;
            out += bigEndian ? low : high;
        }
        return out;
    }

    // `actual` and `expected` the same, or where they part and what each holds there.
    static void compareOutcome(const QByteArray &actual, const QByteArray &expected, const QByteArray &how)
    {
        if (actual == expected)
            return;
        qsizetype at = 0;
        while (at < actual.size() && at < expected.size() && actual[at] == expected[at])
            ++at;
        // Starts up to 60 bytes before the difference and shows 160, because an outcome can be
        // megabytes long.
        const qsizetype from = std::max<qsizetype>(0, at - 60);
        // QFAIL marks the test as failed and returns from this helper alone. That is why callers
        // look at QTest::currentTestFailed() before they go on.
        QFAIL(qPrintable(QString::fromUtf8(how + ": they part at byte " + QByteArray::number(at)
            + "\n   actual: " + actual.mid(from, 160) + "\n expected: " + expected.mid(from, 160))));
    }

    static void checkPieces(const QByteArray &answer)
    {
        // Every cut of the small answers (each line end, reference and character cut in two), every byte alone of the
        // rest but the long ones, and mixed pieces for all.
        constexpr qsizetype EveryCutBytes = 4 * 1024;
        constexpr qsizetype ByteByByteBytes = 64 * 1024;
        const QByteArray whole = AnswerPieces::built(answer, {});
        // A refusal by a SOAP rule or a bound has no counterpart in expat, so it is not compared
        // with it. The sliced readings below must still give the same refusal.
        if (!AnswerPieces::isRuleRefusal(whole))
            compareOutcome(whole, AnswerPieces::expected(answer), "whole against expat alone");
        if (QTest::currentTestFailed())
            return;
        // Each cut costs a full reading, so the work grows with the square of the size: at 4 KiB
        // it is about 16 million bytes read.
        if (answer.size() <= EveryCutBytes) {
            for (qsizetype cut = 1; cut < answer.size() && !QTest::currentTestFailed(); ++cut)
                compareOutcome(AnswerPieces::built(answer, {cut}), whole, "cut at " + QByteArray::number(cut));
        }
        if (answer.size() <= ByteByByteBytes)
            compareOutcome(
                AnswerPieces::built(answer, AnswerPieces::evenCuts(answer.size(), 1)), whole, "byte by byte");
        // Long answers are read in a few mixes only: each costs a whole reading.
        const quint32 seeds = answer.size() <= ByteByByteBytes ? 8 : answer.size() <= 1024 * 1024 ? 2 : 1;
        // Stops at the first failing seed. The message names it, and mixedCuts() with the same
        // size and seed gives the same cuts again.
        for (quint32 seed = 1; seed <= seeds && !QTest::currentTestFailed(); ++seed) {
            compareOutcome(AnswerPieces::built(answer, AnswerPieces::mixedCuts(answer.size(), seed)), whole,
                "mixed pieces of seed " + QByteArray::number(seed));
        }
    }

    // A row of stringAnswers_data, the answer delivered as `delivery` says.
    void readStringAnswer(CannedReply::Delivery delivery)
    {
        QFETCH(QByteArray, answer);
        QFETCH(int, status);
        QFETCH(QString, outcome);
        CannedReply reply = CannedReply::xml(answer, status);
        // Error rows are sent as text/html, so what the reader makes of them has to come from the
        // content and the status, not from a type that promises XML.
        if (status != 200)
            reply.headers = {{"Content-Type", "text/html"}};
        reply.delivery = delivery;
        checkSaveOutcome(reply, outcome);
    }

    // `outcome` exact, or with '*' for any text.
    void checkSaveOutcome(const CannedReply &reply, const QString &outcome)
    {
        // The reply must be in place before the call, since the server answers with whatever has
        // been set when the request arrives.
        m_server->setReply(reply);
        const QString actual = outcomeOf([&] { return m_service->save(u"S"_s); });
        // A star anywhere in the outcome switches to pattern matching, so a row cannot ask for a
        // literal star in an exact comparison.
        if (outcome.contains(u'*')) {
            QVERIFY2(matchesWildcards(actual, outcome), qPrintable(actual));
        } else {
            QCOMPARE(actual, outcome);
        }
    }

    // Members are destroyed in reverse order of declaration, so the proxy goes before the server
    // here too, as in cleanup().
    std::unique_ptr<CapturingServer> m_server;
    _di_QuorvanePortType m_service;
};

// Creates an application without a GUI, so no display is needed. The include below brings in the
// meta-object code, which a Q_OBJECT class declared in a .cpp needs in that same file.
QTEST_GUILESS_MAIN(TestSoapAnswers)
#include "tst_soapanswers.moc"
