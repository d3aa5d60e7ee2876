// ConfigurateurZembrel: writes the SOAP 1.1 request of an RPC-style, SOAP-encoded call.
// SPDX-License-Identifier: MIT
#include "soap/internal/Envelope.h"

#include "soap/InvRegistry.h"
#include "soap/RemClassRegistry.h"
#include "soap/SoapErrors.h"
#include "soap/internal/SoapNames.h"

#include <QXmlStreamWriter>

using namespace Qt::Literals::StringLiterals;

namespace {

// The characters of XML 1.0: tab, line feed, carriage return, and the rest from U+0020 but for the surrogates
// (in pairs they are characters beyond U+FFFF), U+FFFE and U+FFFF.
bool carriesInXml(const QString &text)
{
    for (qsizetype i = 0; i < text.size(); ++i) {
        const char16_t c = text.at(i).unicode();
        if (c >= 0x20 && c < 0xD800)
            continue;
        if (c == 0x9 || c == 0xA || c == 0xD || (c >= 0xE000 && c <= 0xFFFD))
            continue;
        if (QChar::isHighSurrogate(c) && i + 1 < text.size() && text.at(i + 1).isLowSurrogate()) {
            ++i;
            continue;
        }
        return false;
    }
    return true;
}

class RequestWriter
{
public:
    explicit RequestWriter(QByteArray *out)
        : m_xml(out)
    {
    }

    void write(const RegisteredInterface &iface, const OperationInfo &op, const QVariantList &args)
    {
        m_xml.writeStartDocument();
        m_xml.writeNamespace(SoapNames::envelope(), u"SOAP-ENV"_s);
        m_xml.writeNamespace(SoapNames::xsd(), u"xsd"_s);
        m_xml.writeNamespace(SoapNames::xsi(), u"xsi"_s);
        m_xml.writeNamespace(SoapNames::encoding(), u"SOAP-ENC"_s);
        m_xml.writeStartElement(SoapNames::envelope(), u"Envelope"_s);
        m_xml.writeAttribute(SoapNames::envelope(), u"encodingStyle"_s, SoapNames::encoding());
        m_xml.writeStartElement(SoapNames::envelope(), u"Body"_s);

        m_operation = op.name;
        m_xml.writeNamespace(iface.nameSpace, u"NS1"_s);
        m_xml.writeStartElement(iface.nameSpace, op.name);
        for (qsizetype i = 0; i < op.params.size(); ++i) {
            const ParamInfo &param = op.params.at(i);
            writeValue(iface.wireNameOf(op.name, param.name), *param.type, i < args.size() ? args.at(i) : QVariant());
        }
        m_xml.writeEndElement();

        m_xml.writeEndElement(); // Body
        m_xml.writeEndElement(); // Envelope
        m_xml.writeEndDocument();
    }

private:
    // xsi:type="prefix:name" for a registered type; declares the type's namespace on the element if needed.
    void writeType(const TypeInfo &type)
    {
        const std::optional<XmlTypeName> xmlType = RemClassRegistry()->xmlTypeOf(type);
        if (!xmlType)
            return;
        QString prefix;
        if (xmlType->nameSpace == SoapNames::xsd()) {
            prefix = u"xsd"_s;
        } else {
            prefix = m_prefixes.value(xmlType->nameSpace);
            if (prefix.isEmpty()) {
                prefix = u"NS%1"_s.arg(m_nextPrefix++);
                m_prefixes.insert(xmlType->nameSpace, prefix);
                m_declaredAt.append({xmlType->nameSpace, m_depth});
                m_xml.writeNamespace(xmlType->nameSpace, prefix);
            }
        }
        m_xml.writeAttribute(SoapNames::xsi(), u"type"_s, prefix + u':' + xmlType->name);
    }

    // A raw CR would reach the service as LF (XML end-of-line handling): it travels as a character reference.
    void writeText(const QString &text)
    {
        // A character XML cannot carry would be dropped or break the body: the call is refused before anything
        // goes out, naming where it stands and never the value (a password, say).
        if (!carriesInXml(text))
            throw SoapRequestError(SoapErrors::unsendableText(m_operation, m_path.join(u'.')));
        qsizetype from = 0;
        for (qsizetype cr = text.indexOf(u'\r'); cr >= 0; cr = text.indexOf(u'\r', from)) {
            m_xml.writeCharacters(text.mid(from, cr - from));
            m_xml.writeEntityReference(u"#13"_s);
            from = cr + 1;
        }
        m_xml.writeCharacters(from == 0 ? text : text.mid(from));
    }

    void startAccessor(const QString &name)
    {
        m_xml.writeStartElement(name);
        m_path.append(name);
        ++m_depth;
    }

    void endAccessor()
    {
        m_xml.writeEndElement();
        m_path.removeLast();
        // Prefixes declared on this element go out of scope with it.
        while (!m_declaredAt.isEmpty() && m_declaredAt.last().second == m_depth)
            m_prefixes.remove(m_declaredAt.takeLast().first);
        --m_depth;
    }

    void writeValue(const QString &name, const TypeInfo &type, const QVariant &value)
    {
        startAccessor(name);
        writeType(type);
        switch (type.kind) {
        case TypeKind::String:
            writeText(value.toString());
            break;
        case TypeKind::Boolean:
            m_xml.writeCharacters(value.toBool() ? u"true"_s : u"false"_s);
            break;
        case TypeKind::Integer:
            m_xml.writeCharacters(QString::number(value.toInt()));
            break;
        case TypeKind::Enumeration:
            m_xml.writeCharacters(type.enumNames.value(value.toInt()));
            break;
        case TypeKind::Class:
        case TypeKind::Fault:
            writeMembers(type, SoapValues::toRecord(value));
            break;
        case TypeKind::DynArray:
            writeArray(type, value);
            break;
        }
        endAccessor();
    }

    void writeMembers(const TypeInfo &type, const void *object)
    {
        if (!object) {
            m_xml.writeAttribute(SoapNames::xsi(), u"nil"_s, u"true"_s);
            return;
        }
        for (const MemberInfo &member : type.members) {
            if (member.stored(object))
                writeValue(member.name, *member.type, member.read(object));
        }
    }

    void writeArray(const TypeInfo &type, const QVariant &value)
    {
        const TypeInfo &element = *type.element;
        const bool ofRecords = element.kind == TypeKind::Class;
        const QStringList strings = ofRecords ? QStringList() : value.toStringList();
        const QList<void *> records = ofRecords ? SoapValues::toRecordList(value) : QList<void *>();
        const qsizetype count = ofRecords ? records.size() : strings.size();
        if (const auto xmlType = RemClassRegistry()->xmlTypeOf(element)) {
            const QString prefix
                = xmlType->nameSpace == SoapNames::xsd() ? u"xsd"_s : m_prefixes.value(xmlType->nameSpace);
            if (!prefix.isEmpty())
                m_xml.writeAttribute(
                    SoapNames::encoding(), u"arrayType"_s, u"%1:%2[%3]"_s.arg(prefix, xmlType->name).arg(count));
        }
        for (qsizetype i = 0; i < count; ++i)
            writeValue(u"item"_s, element, ofRecords ? SoapValues::record(records.at(i)) : QVariant(strings.at(i)));
    }

    QXmlStreamWriter m_xml;
    QString m_operation;
    QStringList m_path; // the accessors from the parameter down to the value being written
    QHash<QString, QString> m_prefixes;
    QList<std::pair<QString, int>> m_declaredAt;
    int m_depth = 0;
    int m_nextPrefix = 2; // NS1 is the operation's namespace
};

} // namespace

namespace Envelope {

QByteArray writeRequest(const RegisteredInterface &iface, const OperationInfo &operation, const QVariantList &args)
{
    QByteArray out;
    RequestWriter(&out).write(iface, operation, args);
    return out;
}

} // namespace Envelope
