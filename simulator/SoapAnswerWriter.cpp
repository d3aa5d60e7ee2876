// ConfigurateurZembrel local platform: writes answers and faults in the form of an RPC/encoded PHP SoapServer.
// SPDX-License-Identifier: MIT
#include "simulator/SoapAnswerWriter.h"

#include "QuorvaneContract.h"

#include <QtCore/QXmlStreamWriter>

#include <functional>

using namespace Qt::Literals::StringLiterals;

namespace {

// The envelope binds four of these to prefixes. InterfaceNs is declared on the response element
// instead, and TypeNs either on the envelope or on the FailureType element.
const QString EnvelopeNs = QString::fromUtf16(QuorvaneContract::SoapEnvelopeNamespace);
const QString EncodingNs = QString::fromUtf16(QuorvaneContract::SoapEncodingNamespace);
const QString SchemaNs = QString::fromUtf16(QuorvaneContract::XmlSchemaNamespace);
const QString InstanceNs = QString::fromUtf16(QuorvaneContract::XmlSchemaInstanceNamespace);
const QString InterfaceNs = QString::fromUtf16(QuorvaneContract::InterfaceNamespace);
const QString TypeNs = QString::fromUtf16(QuorvaneContract::TypeNamespace);

// The prefixes are PHP's own, so that a client that wrongly depends on them is caught as it would be there.
QByteArray envelope(bool withTypes, bool encoded, const std::function<void(QXmlStreamWriter &)> &body)
{
    QByteArray bytes;
    QXmlStreamWriter w(&bytes);
    w.writeStartDocument(u"1.0"_s);
    w.writeCharacters(u"\n"_s);
    // Declared before the start tag, so that Envelope itself can carry the prefix; otherwise the
    // writer would make one up.
    w.writeNamespace(EnvelopeNs, u"SOAP-ENV"_s);
    w.writeStartElement(EnvelopeNs, u"Envelope"_s);
    // From here the declarations land in the start tag of Envelope, which is still open. They must
    // come before Body is started.
    if (withTypes)
        w.writeNamespace(TypeNs, u"ns2"_s);
    w.writeNamespace(SchemaNs, u"xsd"_s);
    w.writeNamespace(InstanceNs, u"xsi"_s);
    w.writeNamespace(EncodingNs, u"SOAP-ENC"_s);
    // Answers carry encodingStyle, faults do not.
    if (encoded)
        w.writeAttribute(EnvelopeNs, u"encodingStyle"_s, EncodingNs);
    w.writeStartElement(EnvelopeNs, u"Body"_s);
    // The callback writes the content of Body and must close what it opens, because the next two
    // end calls are meant for Body and Envelope.
    body(w);
    w.writeEndElement();
    w.writeEndElement();
    w.writeEndDocument();
    return bytes;
}

// Leaves the element open, so the caller writes the return value and then ends it. For "save" the
// tag is ns1:saveResponse. The prefix is plain text in the name, which is why its declaration is
// written as an ordinary attribute.
void startResponse(QXmlStreamWriter &w, const QString &operation)
{
    w.writeStartElement(u"ns1:%1Response"_s.arg(operation));
    w.writeAttribute(u"xmlns:ns1"_s, InterfaceNs);
}

// The type is written as text, prefix included, and the writer does not check it: "xsd:" is bound
// by the envelope, while "ns2:" needs withTypes or a declaration on an enclosing element. The
// value is escaped here.
void writeTyped(QXmlStreamWriter &w, const QString &name, const QString &type, const QString &value)
{
    w.writeStartElement(name);
    w.writeAttribute(InstanceNs, u"type"_s, type);
    w.writeCharacters(value);
    w.writeEndElement();
}

} // namespace

namespace SoapAnswerWriter {

QByteArray booleanAnswer(const QString &operation, bool value)
{
    // No ns2 on the envelope, as the one type used is an xsd one.
    return envelope(false, true, [&](QXmlStreamWriter &w) {
        startResponse(w, operation);
        writeTyped(w, u"return"_s, u"xsd:boolean"_s, value ? u"true"_s : u"false"_s);
        w.writeEndElement();
    });
}

QByteArray stringAnswer(const QString &operation, const QString &value)
{
    return envelope(false, true, [&](QXmlStreamWriter &w) {
        startResponse(w, operation);
        writeTyped(w, u"return"_s, u"xsd:string"_s, value);
        w.writeEndElement();
    });
}

QByteArray stringAnswerFromEscaped(const QString &operation, const QByteArray &escapedText)
{
    // The marker holds no character that needs escaping, so it comes out of the writer unchanged.
    static const QString Marker = u"@@TEXTE-DE-LA-REPONSE@@"_s;
    // Building the frame with stringAnswer() keeps both kinds of string answer identical around
    // the text.
    const QByteArray frame = stringAnswer(operation, Marker);
    const qsizetype at = frame.indexOf(Marker.toUtf8());
    QByteArray answer;
    // The marker is pure ASCII, so its length in UTF-16 units equals its length in bytes, 23. A
    // frame of 500 bytes with 1000 bytes of text gives 500 - 23 + 1000 = 1477.
    answer.reserve(frame.size() - Marker.size() + escapedText.size());
    answer.append(frame.constData(), at);
    // Inserted as it is: a bare "<" or "&" in it would break the document.
    answer.append(escapedText);
    // The tail after the marker. With a frame of 500 bytes and the marker at 450, it is the last
    // 500 - 450 - 23 = 27 bytes.
    answer.append(frame.constData() + at + Marker.size(), frame.size() - at - Marker.size());
    return answer;
}

QByteArray stringArrayAnswer(const QString &operation, const QStringList &values)
{
    // Unlike the single values, arrays name types of the service's own namespace, so ns2 must be
    // bound on the envelope.
    return envelope(true, true, [&](QXmlStreamWriter &w) {
        startResponse(w, operation);
        w.writeStartElement(u"return"_s);
        // The count is part of the type: three values give xsd:string[3], and an empty list gives
        // xsd:string[0] with no item inside.
        w.writeAttribute(EncodingNs, u"arrayType"_s, u"xsd:string[%1]"_s.arg(values.size()));
        w.writeAttribute(InstanceNs, u"type"_s, u"ns2:arrayOfString"_s);
        for (const QString &value : values)
            writeTyped(w, u"item"_s, u"xsd:string"_s, value);
        // Closes return, then the response element left open by startResponse().
        w.writeEndElement();
        w.writeEndElement();
    });
}

QByteArray assistantArrayAnswer(const QString &operation, const QList<AssistantEntry> &entries)
{
    return envelope(true, true, [&](QXmlStreamWriter &w) {
        startResponse(w, operation);
        w.writeStartElement(u"return"_s);
        // Must match the number of items written below, so both come from the same list.
        w.writeAttribute(EncodingNs, u"arrayType"_s, u"ns2:assistantStruct[%1]"_s.arg(entries.size()));
        w.writeAttribute(InstanceNs, u"type"_s, u"ns2:MyArrayOfAssistantStructType"_s);
        for (const AssistantEntry &entry : entries) {
            w.writeStartElement(u"item"_s);
            // Each item states its own struct type, and its four members follow as typed strings.
            w.writeAttribute(InstanceNs, u"type"_s, u"ns2:assistantStruct"_s);
            writeTyped(w, u"refProd"_s, u"xsd:string"_s, entry.refProd);
            writeTyped(w, u"libProd"_s, u"xsd:string"_s, entry.libProd);
            writeTyped(w, u"refFourn"_s, u"xsd:string"_s, entry.refFourn);
            writeTyped(w, u"libFourn"_s, u"xsd:string"_s, entry.libFourn);
            w.writeEndElement();
        }
        w.writeEndElement();
        w.writeEndElement();
    });
}

QByteArray failure(int code, const QString &faultString, const QString &faultDetail)
{
    // Neither encodingStyle nor ns2 goes on the envelope; the detail element declares ns2 for
    // itself.
    return envelope(false, false, [&](QXmlStreamWriter &w) {
        w.writeStartElement(EnvelopeNs, u"Fault"_s);
        // Two different codes travel in one fault: this one is the SOAP class of the fault, the
        // one in the detail is the number of the service. The fault string is repeated in both
        // places.
        w.writeTextElement(u"faultcode"_s, u"SOAP-ENV:Server"_s);
        w.writeTextElement(u"faultstring"_s, faultString);
        w.writeStartElement(u"detail"_s);
        w.writeStartElement(u"ns2:FailureType"_s);
        w.writeAttribute(InstanceNs, u"type"_s, u"ns2:FailureType"_s);
        // It may follow the attribute that uses the prefix, since a declaration holds for its
        // whole start tag.
        w.writeAttribute(u"xmlns:ns2"_s, TypeNs);
        writeTyped(w, u"faultcode"_s, u"xsd:int"_s, QString::number(code));
        writeTyped(w, u"faultstring"_s, u"xsd:string"_s, faultString);
        writeTyped(w, u"faultdetail"_s, u"xsd:string"_s, faultDetail);
        w.writeEndElement();
        w.writeEndElement();
        w.writeEndElement();
    });
}

QByteArray messageFault(const QString &code, const QString &faultString)
{
    return envelope(false, false, [&](QXmlStreamWriter &w) {
        w.writeStartElement(EnvelopeNs, u"Fault"_s);
        // The code is a bare local name; its prefix is the one the envelope binds.
        w.writeTextElement(u"faultcode"_s, u"SOAP-ENV:"_s + code);
        w.writeTextElement(u"faultstring"_s, faultString);
        w.writeEndElement();
    });
}

} // namespace SoapAnswerWriter
