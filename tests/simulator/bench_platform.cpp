// ConfigurateurZembrel: load benchmark of the local platform. 200 sessions of the connector's full create-mode
// sequence (login, createDocument, setInfoDocument, setInfoClient, getUrlProject, save, getDataConfigurator) from
// 8 concurrent clients, each answer checked; prints total time, sessions per second, median and p95 per session.
// Not a CTest test: run it by hand (see docs/local-platform.md).
// SPDX-License-Identifier: MIT
#include "simulator/QuorvanePlatform.h"
#include "tests/support/SoapTestClient.h"

#include "QuorvaneContract.h"

#include <QtCore/QCommandLineParser>
#include <QtCore/QCoreApplication>
#include <QtCore/QElapsedTimer>
#include <QtCore/QRegularExpression>
#include <QtCore/QSet>
#include <QtCore/QTextStream>
#include <QtCore/QThread>
#include <QtCore/QTimer>
#include <QtNetwork/QNetworkAccessManager>
#include <QtNetwork/QNetworkReply>

#include <algorithm>
#include <cmath>
#include <functional>
#include <memory>
#include <vector>

using namespace Qt::Literals::StringLiterals;

namespace {

// The order is part of the protocol: the first answer gives the token that later steps send, and
// save gives the reference that getDataConfigurator asks for. Each name also serves as the
// fixture's file name and as the end of the SOAPAction header.
const QStringList Steps = {u"authenticatePlinthor"_s, u"createDocument"_s, u"setInfoDocument"_s, u"setInfoClient"_s,
    u"getUrlProject"_s, u"save"_s, u"getDataConfigurator"_s};

// One object shared by all clients. They live in the main thread and work from its event loop, so
// the counters need no lock.
struct Results
{
    // Counts sessions claimed, whatever their outcome, and so decides when the clients stop.
    int started = 0;
    int completed = 0;
    int failed = 0;
    QStringList errors;
    // Holds completed sessions only, so failures do not enter the median or the p95.
    std::vector<double> sessionMs;
    // As sets, these stay smaller than the number of sessions if the platform gives the same
    // reference or token twice.
    QSet<QString> references;
    QSet<QString> tokens;
};

// One client: one connection pool of its own, one session at a time, each step sent when the previous answered.
class BenchClient : public QObject
{
public:
    // The total is for all clients together and not for each. The results are kept by reference
    // and must outlive the client. The callback runs once, when the client finds no session left
    // to claim.
    BenchClient(QUrl endpoint, int total, Results &results, std::function<void()> done)
        : m_endpoint(std::move(endpoint))
        , m_total(total)
        , m_results(results)
        , m_done(std::move(done))
    {
    }

    void startNext()
    {
        if (m_results.started >= m_total) {
            m_done();
            return;
        }
        // Claimed before anything is sent, so the other clients see it and the total is never
        // exceeded.
        ++m_results.started;
        m_step = 0;
        // The login step must not carry the token of the session before, nor may an old reference
        // pass for the new one.
        m_session.clear();
        m_reference.clear();
        m_timer.start();
        send();
    }

private:
    void send()
    {
        const QString op = Steps.at(m_step);
        // The same substitutions go with every step: the session is empty at login and the
        // reference is empty until save has answered.
        const QByteArray body = SoapTestClient::fixture(op + u".xml"_s,
            {{u"loginR"_s, u"DEMO"_s}, {u"loginU"_s, u"demo"_s}, {u"passU"_s, u"demo"_s}, {u"session"_s, m_session},
                {u"refProd"_s, u"PORTE_GAR"_s}, {u"idPos"_s, u"1"_s}, {u"ref"_s, m_reference}});
        QNetworkRequest request(m_endpoint);
        request.setHeader(QNetworkRequest::ContentTypeHeader, QByteArrayLiteral("text/xml; charset=utf-8"));
        request.setRawHeader("SOAPAction", "\"urn:xmethods-delayed-quotes#" + op.toUtf8() + "\"");
        QNetworkReply *reply = m_network.post(request, body);
        // The client is the context object, so the connection ends with it and the lambda cannot
        // run on a destroyed client.
        connect(reply, &QNetworkReply::finished, this, [this, reply] { answered(reply); });
    }

    // Checks the answer to the current step, then either gives up the session or keeps what later
    // steps need and sends the next one.
    void answered(QNetworkReply *reply)
    {
        // The reply is still emitting its signal, so it cannot be deleted outright. It stays
        // readable until control is back in the event loop.
        reply->deleteLater();
        // Without an HTTP answer the attribute is empty and becomes 0, so a refused connection
        // takes the same failure path as a bad status.
        const int status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
        const SoapReply answer = parseSoapReply(reply->readAll());
        const QString op = Steps.at(m_step);
        // Stays empty when the answer is good. The first branch holds for every step, the others
        // for what a step must return: a token of 32 characters, "true", a reference such as
        // DEV-000123, or XML naming that reference. getUrlProject has the general check only.
        QString problem;
        if (status != 200 || answer.isFault || !answer.wellFormed)
            problem = u"HTTP %1, %2"_s.arg(
                QString::number(status), answer.faultString.isEmpty() ? reply->errorString() : answer.faultString);
        else if (op == u"authenticatePlinthor" && answer.resultText.size() != 32)
            problem = u"token « %1 »"_s.arg(answer.resultText);
        else if ((op == u"createDocument" || op == u"setInfoDocument" || op == u"setInfoClient")
            && answer.resultText != u"true")
            problem = u"answer « %1 »"_s.arg(answer.resultText);
        else if (op == u"save" && !QRegularExpression(u"^DEV-\\d{6}$"_s).match(answer.resultText).hasMatch())
            problem = u"reference « %1 »"_s.arg(answer.resultText);
        else if (op == u"getDataConfigurator" && !answer.resultText.contains(u"reference=\"%1\""_s.arg(m_reference)))
            problem = u"the quote's XML does not name %1"_s.arg(m_reference);
        // A failed session is not tried again. It stays counted as started, so completed falls
        // short of the total and the run is reported as lost.
        if (!problem.isEmpty()) {
            ++m_results.failed;
            m_results.errors.append(u"%1: %2"_s.arg(op, problem));
            startNext();
            return;
        }
        if (op == u"authenticatePlinthor") {
            m_session = answer.resultText;
            m_results.tokens.insert(m_session);
        } else if (op == u"save") {
            m_reference = answer.resultText;
            m_results.references.insert(m_reference);
        }
        // After the seventh answer m_step is 7, the size of the list, and the session ends.
        // startNext() sets it back to 0 before it is used as an index again.
        if (++m_step < Steps.size()) {
            send();
            return;
        }
        ++m_results.completed;
        m_results.sessionMs.push_back(double(m_timer.nsecsElapsed()) / 1e6);
        startNext();
    }

    QUrl m_endpoint;
    int m_total;
    Results &m_results;
    std::function<void()> m_done;
    QNetworkAccessManager m_network;
    qsizetype m_step = 0;
    QString m_session;
    QString m_reference;
    QElapsedTimer m_timer;
};

// Takes the values by copy because it sorts them.
double percentile(std::vector<double> values, double p)
{
    if (values.empty())
        return 0;
    std::sort(values.begin(), values.end());
    // Nearest rank: the smallest value with at least p of the values at or below it.
    const auto rank = std::max<std::size_t>(1, std::size_t(std::ceil(p * double(values.size()))));
    // Ranks start at 1 and indexes at 0. With five values, p = 0.5 gives 2.5, rounded up to rank 3
    // and so index 2; p = 1.0 gives the largest.
    return values.at(rank - 1);
}

} // namespace

int main(int argc, char *argv[])
{
    QCoreApplication app(argc, argv);
    QCommandLineParser parser;
    parser.setApplicationDescription(u"Charge de la plateforme Quorvane locale."_s);
    parser.addHelpOption();
    const QCommandLineOption sessionsOption(u"sessions"_s, u"Nombre de sessions (200)."_s, u"N"_s, u"200"_s);
    const QCommandLineOption clientsOption(u"clients"_s, u"Clients simultanés (8)."_s, u"N"_s, u"8"_s);
    const QCommandLineOption endpointOption(u"endpoint"_s,
        u"Point d'accès d'une plateforme déjà lancée ; sans lui, une plateforme dans ce processus."_s, u"URL"_s);
    parser.addOptions({sessionsOption, clientsOption, endpointOption});
    parser.process(app);
    // Text that is not a number reads as 0 and is raised to 1, so at least one session and one
    // client run.
    const int sessions = qBound(1, parser.value(sessionsOption).toInt(), 100000);
    const int clients = qBound(1, parser.value(clientsOption).toInt(), 64);
    QTextStream out(stdout);

    // The platform serves from a thread of its own, so that the clients' work is not counted as its own.
    QThread serverThread;
    serverThread.setObjectName(u"plateforme"_s);
    QuorvanePlatform *platform = nullptr;
    QUrl endpoint(parser.value(endpointOption));
    // Has no parent, because an object with a parent cannot be moved to another thread. It exists
    // to run lambdas in the server's thread.
    auto *context = new QObject;
    if (endpoint.isEmpty()) {
        context->moveToThread(&serverThread);
        serverThread.start();
        // The platform has to be created in the thread that serves it. The call blocks until
        // listen() is done, so the port can be read next; the thread must already be running, or
        // this would wait for ever.
        QMetaObject::invokeMethod(
            context,
            [&] {
                platform = new QuorvanePlatform;
                platform->listen();
            },
            Qt::BlockingQueuedConnection);
        if (platform->port() == 0) {
            out << "cannot listen on 127.0.0.1" << Qt::endl;
            return 1;
        }
        endpoint = platform->endpointUrl();
    }
    // Applies to the in-process platform too. The host is compared as text, so other spellings of
    // the local machine, such as ::1, are refused.
    if (endpoint.host() != u"127.0.0.1" && endpoint.host() != u"localhost") {
        out << "refused: the benchmark only loads a platform on this machine (127.0.0.1)" << Qt::endl;
        return 2;
    }

    Results results;
    // Clients that still have work. The last one to finish ends the event loop.
    int running = clients;
    std::vector<std::unique_ptr<BenchClient>> pool;
    QElapsedTimer wall;
    for (int i = 0; i < clients; ++i) {
        pool.push_back(std::make_unique<BenchClient>(endpoint, sessions, results, [&] {
            if (--running == 0)
                QCoreApplication::quit();
        }));
    }
    // Bounded in time as well as in count.
    QTimer::singleShot(std::chrono::minutes(5), &app, [&] {
        results.errors.append(u"stopped after 5 minutes"_s);
        // The exit code 1 comes back from exec() and makes the program fail.
        QCoreApplication::exit(1);
    });
    wall.start();
    // Queued, so the first requests leave once the event loop runs. With more clients than
    // sessions, the surplus ones find nothing to claim and report themselves done at once.
    for (auto &client : pool)
        QMetaObject::invokeMethod(
            client.get(), [c = client.get()] { c->startNext(); }, Qt::QueuedConnection);
    const int loop = app.exec();
    const double totalMs = double(wall.nsecsElapsed()) / 1e6;

    // Stays -1 for an external platform, whose journal cannot be read from here; the check on
    // calls and its output line are then left out.
    int journalCalls = -1;
    const bool inProcess = platform != nullptr;
    if (inProcess) {
        journalCalls = int(platform->calls().size());
        // Deleted in the thread it was created in, while that thread still has an event loop to
        // run the lambda. Only then is the thread told to quit.
        QMetaObject::invokeMethod(
            context,
            [&] {
                delete platform;
                platform = nullptr;
            },
            Qt::BlockingQueuedConnection);
        serverThread.quit();
        serverThread.wait();
    }
    // In the in-process case its thread has ended by now, so deleting it from here cannot cross an
    // event under way.
    delete context;

    // With 200 sessions of seven steps the journal must hold exactly 1400 calls; one more or one
    // fewer counts as a loss.
    const bool lost = results.completed != sessions || results.references.size() != sessions
        || results.tokens.size() != sessions || (journalCalls >= 0 && journalCalls != sessions * int(Steps.size()));
    out << u"Plateforme : %1 (%2)"_s.arg(endpoint.toString(), inProcess ? u"dans ce processus"_s : u"externe"_s)
        << Qt::endl;
    out << u"Sessions : %1 sur %2 terminées, %3 en échec, %4 clients simultanés, %5 appels chacune"_s.arg(
        QString::number(results.completed), QString::number(sessions), QString::number(results.failed),
        QString::number(clients), QString::number(Steps.size()))
        << Qt::endl;
    if (journalCalls >= 0)
        out << u"Journal de la plateforme : %1 appels reçus"_s.arg(journalCalls) << Qt::endl;
    out << u"Durée totale : %1 ms"_s.arg(totalMs, 0, 'f', 1) << Qt::endl;
    // Only completed sessions count: 200 in 4000 ms make 50 sessions and 350 calls per second.
    out << u"Débit : %1 sessions/s (%2 appels/s)"_s.arg(1000.0 * results.completed / totalMs, 0, 'f', 1)
               .arg(1000.0 * results.completed * double(Steps.size()) / totalMs, 0, 'f', 0)
        << Qt::endl;
    out << u"Par session : médiane %1 ms, p95 %2 ms, max %3 ms"_s.arg(percentile(results.sessionMs, 0.5), 0, 'f', 2)
               .arg(percentile(results.sessionMs, 0.95), 0, 'f', 2)
               .arg(percentile(results.sessionMs, 1.0), 0, 'f', 2)
        << Qt::endl;
    for (const QString &error : std::as_const(results.errors).mid(0, 10))
        out << u"Erreur : "_s << error << Qt::endl;
    out << (lost ? u"RÉSULTAT : des sessions ont été perdues"_s : u"RÉSULTAT : aucune session perdue"_s) << Qt::endl;
    // The condition covers both parts: a lost session or a loop ended by the time limit gives 1.
    return lost || loop != 0 ? 1 : 0;
}
