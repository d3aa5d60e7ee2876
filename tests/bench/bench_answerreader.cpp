// ConfigurateurZembrel benchmark: reading a large string answer in memory, as the connector reads it (expat for the
// markup, the text decoder for character data), with expat alone ("expat-" modes), and against a bare
// QXmlStreamReader pass ("bare-" modes).
// Usage: bench_answerreader [plain|multiref|expat-plain|expat-multiref|bare-plain|bare-multiref] [megabytes] [runs]
// Prints the median time of the runs and the peak memory above the process's size before the answer was made.
// SPDX-License-Identifier: MIT
#include "AnswerReader.h"
#include "InvRegistry.h"
#include "SoapTreeBuilder.h"
#include "quorvane_plinthor.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QXmlStreamReader>

#include <algorithm>
#include <cstdio>
#include <sys/resource.h>

using namespace NS_quorvane_plinthor;

namespace {

qint64 residentKiB()
{
    QFile statm(QStringLiteral("/proc/self/statm"));
    if (!statm.open(QIODevice::ReadOnly))
        return 0;
    const QList<QByteArray> fields = statm.readAll().split(' ');
    return fields.value(1).toLongLong() * 4;
}

qint64 peakKiB()
{
    rusage usage {};
    getrusage(RUSAGE_SELF, &usage);
    return usage.ru_maxrss;
}

// A quote of about `bytes` bytes of escaped XML text, as getDataConfigurator answers it, built in one buffer so
// that making it costs no more memory than the answer itself.
QByteArray answerOfSize(qint64 bytes, bool multiRef)
{
    const QByteArray line = "&lt;option code=\"A12\" libelle=\"Hublot rectangulaire cr\xc3\xa8me\"/&gt;\r\n";
    const QByteArray head = "<?xml version=\"1.0\" encoding=\"UTF-8\"?><SOAP-ENV:Envelope"
                            " xmlns:SOAP-ENV=\"http://schemas.xmlsoap.org/soap/envelope/\""
                            " xmlns:ns1=\"urn:xmethods-delayed-quotes\""
                            " xmlns:xsi=\"http://www.w3.org/2001/XMLSchema-instance\""
                            " xmlns:SOAP-ENC=\"http://schemas.xmlsoap.org/soap/encoding/\"><SOAP-ENV:Body>";
    const QByteArray open = multiRef
        ? QByteArray("<ns1:getDataConfiguratorResponse><return href=\"#r1\"/>"
                     "</ns1:getDataConfiguratorResponse><multiRef id=\"r1\" SOAP-ENC:root=\"0\">")
        : QByteArray("<ns1:getDataConfiguratorResponse><return>");
    const QByteArray close = multiRef
        ? QByteArray("</multiRef></SOAP-ENV:Body></SOAP-ENV:Envelope>")
        : QByteArray("</return></ns1:getDataConfiguratorResponse></SOAP-ENV:Body></SOAP-ENV:Envelope>");
    QByteArray out;
    out.reserve(head.size() + open.size() + bytes + line.size() + close.size());
    out += head;
    out += open;
    while (out.size() < head.size() + open.size() + bytes)
        out += line;
    out += close;
    return out;
}

// The answer fed in slices as the transport hands them over, every text read by expat.
qsizetype expatAlone(const HttpAnswer &answer, const RegisteredInterface &port, const OperationInfo &op)
{
    constexpr qsizetype Slice = 256 * 1024;
    SoapTreeBuilder builder(SoapTreeBuilder::TextReading::ParserOnly);
    builder.expectSize(answer.body.size());
    for (qsizetype at = 0; at < answer.body.size(); at += Slice)
        builder.write(QByteArrayView(answer.body).sliced(at, std::min(Slice, answer.body.size() - at)));
    return AnswerReader::readResult(answer, builder.finish(), port, op).toString().size();
}

qsizetype barePass(const QByteArray &bytes)
{
    QXmlStreamReader xml(bytes);
    qsizetype characters = 0;
    while (!xml.atEnd()) {
        if (xml.readNext() == QXmlStreamReader::Characters)
            characters += xml.text().size();
    }
    return characters;
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    const QByteArray mode = argc > 1 ? QByteArray(argv[1]) : QByteArray("plain");
    const qint64 megabytes = argc > 2 ? QByteArray(argv[2]).toLongLong() : 50;
    const int runs = argc > 3 ? QByteArray(argv[3]).toInt() : 5;

    const qint64 before = residentKiB();
    HttpAnswer answer;
    answer.status = 200;
    answer.body = answerOfSize(megabytes * 1024 * 1024, mode.endsWith("multiref"));

    const RegisteredInterface &port = *InvRegistry()->find(QuorvanePortType::iid());
    const OperationInfo &op = QuorvanePortType::interfaceInfo().operations.at(9); // getDataConfigurator
    QList<qint64> times;
    qsizetype resultSize = 0;
    for (int i = 0; i < runs; ++i) {
        QElapsedTimer clock;
        clock.start();
        if (mode.startsWith("bare"))
            resultSize = barePass(answer.body);
        else if (mode.startsWith("expat"))
            resultSize = expatAlone(answer, port, op);
        else
            resultSize = AnswerReader::readResult(answer, port, op).toString().size();
        times.append(clock.nsecsElapsed());
    }
    std::sort(times.begin(), times.end());
    const double medianMs = times.at(times.size() / 2) / 1e6;
    const double answerMiB = answer.body.size() / 1048576.0;
    const double peakAboveStartMiB = (peakKiB() - before) / 1024.0;
    std::printf("%s\t%.1f MiB answer\tmedian %.1f ms\tpeak %.1f MiB above start, answer included (%.2f x answer)"
                "\tresult %lld chars\n",
        mode.constData(), answerMiB, medianMs, peakAboveStartMiB, peakAboveStartMiB / answerMiB,
        static_cast<long long>(resultSize));
    return 0;
}
