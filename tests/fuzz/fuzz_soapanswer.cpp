// ConfigurateurZembrel fuzz target: the SOAP answer reader on any bytes, for operations of each result kind.
// SPDX-License-Identifier: MIT
#include "platform/core/Exception.h"
#include "service/quorvane_plinthor.h"
#include "soap/InvRegistry.h"
#include "soap/internal/AnswerReader.h"
#include "soap/internal/HttpTransport.h"
#include "soap/internal/SoapTree.h"

#include <QByteArray>
#include <QList>
#include <QUrl>
#include <QVariant>

#include <cstdint>
#include <cstdio>
#include <cstdlib>

using namespace NS_quorvane_plinthor;
using namespace Qt::Literals::StringLiterals;

namespace {

struct Target
{
    const RegisteredInterface *iface = nullptr;
    QList<const OperationInfo *> operations;
};

const OperationInfo &operationNamed(const InterfaceInfo &info, const QString &name)
{
    const int index = info.indexOf(name);
    if (index < 0) {
        std::fprintf(stderr, "operation %s is not in the interface\n", qPrintable(name));
        std::abort();
    }
    return info.operations.at(index);
}

const Target &target()
{
    static const Target t = [] {
        Target made;
        made.iface = InvRegistry()->find(QuorvanePortType::iid());
        if (!made.iface) {
            std::fprintf(stderr, "the service's interface is not registered\n");
            std::abort();
        }
        const InterfaceInfo &info = QuorvanePortType::interfaceInfo();
        // A string, a boolean, an array of strings and an array of records; a fault can answer any of them.
        for (const QString &name :
            {u"authenticatePlinthor"_s, u"createDocument"_s, u"generateUrlPdf"_s, u"getListAssistant"_s})
            made.operations.append(&operationNamed(info, name));
        return made;
    }();
    return t;
}

// The reader hands records over to the caller, who releases them; a leak here would be the reader's.
void release(const QVariant &result, const TypeInfo &type)
{
    if (type.kind == TypeKind::Class) {
        if (void *record = SoapValues::toRecord(result))
            type.destroy(record);
    } else if (type.kind == TypeKind::DynArray && type.element->kind == TypeKind::Class) {
        for (void *record : SoapValues::toRecordList(result))
            if (record)
                type.element->destroy(record);
    }
}

void readAs(const HttpAnswer &answer, const OperationInfo &operation)
{
    // Exception and its subclasses are how the reader refuses an answer; anything else escapes to libFuzzer,
    // which reports it as a finding.
    try {
        const QVariant result = AnswerReader::readResult(answer, *target().iface, operation);
        if (operation.result)
            release(result, *operation.result);
    } catch (const Exception &) {
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    HttpAnswer answer;
    answer.url = QUrl(u"http://127.0.0.1/ws"_s);
    answer.status = 200;
    answer.reason = u"OK"_s;
    answer.contentType = "text/xml; charset=utf-8";
    // No copy: libFuzzer's buffer ends exactly at the input's end, so that ASan sees any read past it.
    answer.body = QByteArray::fromRawData(reinterpret_cast<const char *>(data), qsizetype(size));

    // The tree on its own: every reference either resolves or is refused, never loops.
    const SoapDocument doc = SoapTree::parse(answer.body);
    if (doc.problem == SoapDocument::Problem::None) {
        for (const SoapElement *element : doc.ids) {
            try {
                (void)doc.resolve(*element);
            } catch (const Exception &) {
            }
        }
    }

    for (const OperationInfo *operation : target().operations)
        readAs(answer, *operation);
    // A fault or an error page comes with status 500; the status changes which error the reader raises.
    answer.status = 500;
    answer.reason = u"Internal Server Error"_s;
    readAs(answer, *target().operations.front());
    return 0;
}
