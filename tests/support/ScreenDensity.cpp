// ConfigurateurZembrel tests: rows of one test function checked at several screen densities.
// SPDX-License-Identifier: MIT
#include "tests/support/ScreenDensity.h"

#include <QCoreApplication>
#include <QGuiApplication>
#include <QHash>
#include <QProcess>
#include <QScreen>
#include <QTemporaryDir>
#include <QTest>
#include <QXmlStreamReader>

using namespace Qt::Literals::StringLiterals;

namespace {

// Set in a child: the one density whose rows it checks.
constexpr char ChildDensity[] = "ZEMBREL_TEST_DPI";
// A child under Wine starts a Qt program and shows windows: far longer than it takes natively.
constexpr int ChildTimeoutMs = 240'000;

// One row's result in the child, with the place in the source where its check stood, so that the
// parent can report it there.
struct Outcome
{
    // The worst incident of the row: "fail" or "xpass" over "xfail" over "skip" over "pass".
    QString type;
    QString description;
    QString file;
    int line = 0;
};

// Orders incident types by how much they matter to the row. Any type not named here, "pass" among
// them, ranks 0.
int rank(const QString &type)
{
    if (type == u"fail"_s || type == u"xpass"_s)
        return 3;
    if (type == u"xfail"_s)
        return 2;
    if (type == u"skip"_s)
        return 1;
    return 0;
}

// What Qt Test's XML report says of each row of `function`.
QHash<QString, Outcome> readReport(const QByteArray &xml, const QString &function)
{
    QHash<QString, Outcome> rows;
    QXmlStreamReader reader(xml);
    // Incidents carry no function name of their own, so the last TestFunction seen tells whose
    // they are.
    QString current;
    while (!reader.atEnd()) {
        if (reader.readNext() != QXmlStreamReader::StartElement)
            continue;
        if (reader.name() == u"TestFunction"_s) {
            current = reader.attributes().value(u"name"_s).toString();
        } else if (reader.name() == u"Incident"_s && current == function) {
            Outcome incident;
            incident.type = reader.attributes().value(u"type"_s).toString();
            incident.file = reader.attributes().value(u"file"_s).toString();
            incident.line = reader.attributes().value(u"line"_s).toInt();
            QString tag;
            // Reads up to the end of the Incident, in whatever order its children come. The tag
            // stays empty for a function without data rows, which matches the empty row name in
            // checkHere().
            while (reader.readNextStartElement()) {
                if (reader.name() == u"DataTag"_s)
                    tag = reader.readElementText();
                else if (reader.name() == u"Description"_s)
                    incident.description = reader.readElementText();
                else
                    reader.skipCurrentElement();
            }
            Outcome &row = rows[tag];
            // The empty type marks a new entry, so a first "pass" is stored although its rank is
            // 0. After that only a higher rank replaces it: "xfail" followed by "pass" stays
            // "xfail", and of two failures the first is kept.
            if (row.type.isEmpty() || rank(incident.type) > rank(row.type))
                row = incident;
        }
    }
    return rows;
}

struct ChildRun
{
    QHash<QString, Outcome> rows;
    // Why there is no report, with what the child printed.
    QString trouble;
};

// Runs this same executable again for one function, with all its rows, and reads the XML report it
// leaves. Either `rows` is filled or `trouble` says why not.
ChildRun runChild(const QString &function, int dpi)
{
    ChildRun run;
    QTemporaryDir folder;
    if (!folder.isValid()) {
        run.trouble = u"no temporary folder for the report"_s;
        return run;
    }
    const QString report = folder.filePath(u"report.xml"_s);
    QProcess child;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    // 144 dpi gives a factor of 1.5. The scale is fixed when the application starts, hence a new
    // process for another density.
    environment.insert(u"QT_SCALE_FACTOR"_s, QString::number(dpi / 96.0));
    environment.insert(QString::fromLatin1(ChildDensity), QString::number(dpi));
    child.setProcessEnvironment(environment);
    // Both output streams end up in one text, which the messages below quote.
    child.setProcessChannelMode(QProcess::MergedChannels);
    child.start(QCoreApplication::applicationFilePath(), {function, u"-o"_s, report + u",xml"_s});
    const bool finished = child.waitForFinished(ChildTimeoutMs);
    const QString output = QString::fromLocal8Bit(child.readAll());
    if (!finished) {
        child.kill();
        // Waits for the killed process to be gone before `child` and the report's folder are
        // destroyed.
        child.waitForFinished();
        run.trouble
            = u"the run at %1 dpi did not end within %2 s:\n%3"_s.arg(dpi).arg(ChildTimeoutMs / 1000).arg(output);
        return run;
    }
    QFile file(report);
    if (!file.open(QIODevice::ReadOnly)) {
        run.trouble
            = u"the run at %1 dpi wrote no report (exit status %2):\n%3"_s.arg(dpi).arg(child.exitCode()).arg(output);
        return run;
    }
    run.rows = readReport(file.readAll(), function);
    if (run.rows.isEmpty())
        run.trouble = u"the run at %1 dpi reported no row:\n%2"_s.arg(dpi).arg(output);
    return run;
}

} // namespace

namespace ScreenDensity {

int current()
{
    const QScreen *screen = QGuiApplication::primaryScreen();
    // The rounding absorbs the digits lost in the factor's text: 110 / 96 is passed as 1.14583,
    // and 96 times that is 109.99968, which gives 110 again.
    return qRound(96 * (screen ? screen->devicePixelRatio() : qGuiApp->devicePixelRatio()));
}

QString tag(int dpi, const QString &rest)
{
    return rest.isEmpty() ? u"%1 dpi"_s.arg(dpi) : u"%1 dpi/%2"_s.arg(dpi).arg(rest);
}

// True tells the caller to make its checks in this process. False means the row's result is
// already settled, and the caller must return at once without checking anything.
bool checkHere(int dpi)
{
    const QString function = QString::fromLatin1(QTest::currentTestFunction());
    const QString row = QString::fromLatin1(QTest::currentDataTag());
    const QByteArray childDensity = qgetenv(ChildDensity);
    if (!childDensity.isEmpty()) {
        // A child never gets as far as starting a child of its own; it leaves rows of other
        // densities alone.
        if (childDensity.toInt() != dpi) {
            QTest::qSkip("a row of another density, checked by another process", __FILE__, __LINE__);
            return false;
        }
        // Without this test, a scale factor that had no effect would let the row pass at the wrong
        // density.
        if (current() != dpi) {
            QTest::qFail(
                qPrintable(u"the screen is drawn at %1 dpi, not at the %2 asked for"_s.arg(current()).arg(dpi)),
                __FILE__, __LINE__);
            return false;
        }
        return true;
    }
    if (current() == dpi)
        return true;

    // One child per test function and density, whatever the number of its rows.
    static QHash<QString, ChildRun> runs;
    const QString key = u"%1@%2"_s.arg(function).arg(dpi);
    // The first row that needs this density waits for the whole child run; the later rows of the
    // function only look up their result. A failed run is kept too and not tried again.
    if (!runs.contains(key))
        runs.insert(key, runChild(function, dpi));
    const ChildRun &run = runs[key];
    if (!run.trouble.isEmpty()) {
        QTest::qFail(qPrintable(run.trouble), __FILE__, __LINE__);
        return false;
    }
    // Rows are matched by their tag, so parent and child must build the same tags whatever their
    // own density.
    if (!run.rows.contains(row)) {
        QTest::qFail(
            qPrintable(u"the run at %1 dpi did not report the row « %2 »"_s.arg(dpi).arg(row)), __FILE__, __LINE__);
        return false;
    }
    const Outcome &outcome = run.rows[row];
    // Held in a variable because the calls below take a bare pointer into it.
    const QByteArray where = outcome.file.toLocal8Bit();
    const QString message = u"at %1 dpi: %2"_s.arg(dpi).arg(outcome.description);
    // Nothing to report: the caller returns and the row counts as passed.
    if (outcome.type == u"pass"_s)
        return false;
    if (outcome.type == u"skip"_s) {
        QTest::qSkip(qPrintable(message), where.constData(), outcome.line);
    } else if (outcome.type == u"xfail"_s) {
        // The child's check failed as it was expected to: the same expectation, the same failed check, here.
        if (QTest::qExpectFail("", qPrintable(message), QTest::Continue, where.constData(), outcome.line))
            QTest::qVerify(false, "the check in the child", "", where.constData(), outcome.line);
    } else {
        // Covers "fail", "xpass" and any type unknown here, so an unexpected word in the report
        // cannot pass unnoticed.
        QTest::qFail(qPrintable(u"%1 (%2)"_s.arg(message, outcome.type)), where.constData(), outcome.line);
    }
    return false;
}

} // namespace ScreenDensity
