// ConfigurateurZembrel benchmark: the connector's SOAP layer doing what the dialog does, one run per process, so
// that tests/bench/run_bench.py can time it beside other SOAP clients and curl.
// Usage:
//   bench_soap_session session ENDPOINT          the session start of create mode: login, createDocument,
//                                                setInfoDocument, setInfoClient, getUrlProject
//   bench_soap_session retrieve ENDPOINT FILE    a session start (not timed), then save, getDataConfigurator and
//                                                the hand-off file written as the dialog writes it
//   bench_soap_session envelopes FOLDER          the request bodies of those seven calls, as this layer writes them,
//                                                with a placeholder token (for the curl floor)
// Prints "calls_ms <milliseconds>" for the timed part; exits 1 when an answer is not the expected one.
// SPDX-License-Identifier: MIT
#include "Envelope.h"
#include "InvRegistry.h"
#include "SessionRecords.h"
#include "StringList.h"
#include "quorvane_plinthor.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>

#include <cstdio>

using namespace Qt::Literals::StringLiterals;
using namespace NS_quorvane_plinthor;

namespace {

// The references and the empty position that a create-mode configuration with supplier code AF gives.
const UnicodeString RefProd = u"PORTE_GAR"_s;
const UnicodeString RefFourn = u"ZEMBREL44"_s;
const UnicodeString DevisId = UnicodeString();
// As long as a token of the platform, so that the curl floor sends requests of the same size.
const UnicodeString PlaceholderToken = u"00000000000000000000000000000000"_s;

[[noreturn]] void fail(const char *what)
{
    std::fprintf(stderr, "bench_soap_session: %s\n", what);
    std::exit(1);
}

UnicodeString sessionStart(const _di_QuorvanePortType &service)
{
    const UnicodeString session = service->authenticatePlinthor(u"DEMO"_s, u"demo"_s, u"demo"_s);
    if (session.isEmpty() || !service->createDocument(session))
        fail("login or createDocument failed");
    infoDocumentStruct document;
    SessionRecords::fillNewQuoteDocument(document);
    if (!service->setInfoDocument(session, &document))
        fail("setInfoDocument answered false");
    infoClientStruct client;
    SessionRecords::fillFixedClient(client);
    if (!service->setInfoClient(session, &client))
        fail("setInfoClient answered false");
    getUrlProjectStruct project;
    SessionRecords::fillConfiguratorRequest(project, RefProd, RefFourn, DevisId);
    if (!service->getUrlProject(session, &project).startsWith(u"http://"_s))
        fail("getUrlProject gave no address");
    return session;
}

void printElapsed(const QElapsedTimer &clock)
{
    std::printf("calls_ms %.3f\n", clock.nsecsElapsed() / 1e6);
}

int writeEnvelopes(const QString &folder)
{
    const RegisteredInterface &port = *InvRegistry()->find(QuorvanePortType::iid());
    const InterfaceInfo &info = QuorvanePortType::interfaceInfo();
    infoDocumentStruct document;
    SessionRecords::fillNewQuoteDocument(document);
    infoClientStruct client;
    SessionRecords::fillFixedClient(client);
    getUrlProjectStruct project;
    SessionRecords::fillConfiguratorRequest(project, RefProd, RefFourn, DevisId);
    const struct
    {
        const char *operation;
        QVariantList args;
    } calls[] = {
        {"authenticatePlinthor", {u"DEMO"_s, u"demo"_s, u"demo"_s}},
        {"createDocument", {PlaceholderToken}},
        {"setInfoDocument", {PlaceholderToken, SoapValues::record(&document)}},
        {"setInfoClient", {PlaceholderToken, SoapValues::record(&client)}},
        {"getUrlProject", {PlaceholderToken, SoapValues::record(&project)}},
        {"save", {PlaceholderToken}},
        {"getDataConfigurator", {PlaceholderToken, u"DEV-000000"_s}},
    };
    QDir().mkpath(folder);
    for (const auto &call : calls) {
        const QString name = QString::fromLatin1(call.operation);
        const int index = info.indexOf(name);
        if (index < 0)
            fail("unknown operation");
        QFile out(folder + u'/' + name + u".xml"_s);
        if (!out.open(QIODevice::WriteOnly)
            || out.write(Envelope::writeRequest(port, info.operations.at(index), call.args)) < 0)
            fail("cannot write an envelope");
    }
    return 0;
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    const QStringList args = app.arguments();
    const QString mode = args.value(1);
    if (mode == u"envelopes" && args.size() == 3)
        return writeEnvelopes(args.at(2));

    if (mode == u"session" && args.size() == 3) {
        QElapsedTimer clock;
        clock.start();
        // The proxy is made as the dialog makes it from a configuration that names the endpoint.
        const _di_QuorvanePortType service = MakeQuorvaneProxy(false, args.at(2), nullptr);
        sessionStart(service);
        printElapsed(clock);
        return 0;
    }

    if (mode == u"retrieve" && args.size() == 4) {
        const _di_QuorvanePortType service = MakeQuorvaneProxy(false, args.at(2), nullptr);
        const UnicodeString session = sessionStart(service);
        QElapsedTimer clock;
        clock.start();
        // The same steps as the retrieval of the dialog, less its busy cursor and message boxes.
        const UnicodeString reference = service->save(session);
        if (reference.isEmpty())
            fail("save gave no reference");
        const UnicodeString xml = service->getDataConfigurator(session, reference);
        if (xml.isEmpty())
            fail("getDataConfigurator gave no quote");
        {
            TStringList handOff;
            handOff.Add(xml);
            handOff.SaveToFile(args.at(3));
        }
        printElapsed(clock);
        return 0;
    }

    std::fprintf(stderr, "usage: bench_soap_session session ENDPOINT | retrieve ENDPOINT FILE | envelopes FOLDER\n");
    return 2;
}
