// ConfigurateurZembrel benchmark: preloaded into the connector (LD_PRELOAD), clicks « Récupérer le devis » as soon as
// the session start is over, then prints the monotonic clock at the click and when the program quits. The connector
// carries no code for it: the session start is over once the browser has been asked to open the configurator, which
// the runner sees through a stand-in for xdg-open that creates the file named by ZEMBREL_BENCH_READY.
// Output on standard error: "retrieval_ns <clock at the click> <clock when the application quits>" (nanoseconds of
// CLOCK_MONOTONIC).
// SPDX-License-Identifier: MIT
#include <QApplication>
#include <QFileInfo>
#include <QPushButton>
#include <QTimer>

#include <cstdio>
#include <ctime>
#include <memory>

namespace {

long long monotonicNs()
{
    timespec now {};
    clock_gettime(CLOCK_MONOTONIC, &now);
    return static_cast<long long>(now.tv_sec) * 1000000000LL + now.tv_nsec;
}

QPushButton *retrievalButton()
{
    for (QWidget *window : QApplication::topLevelWidgets()) {
        if (auto *button = window->findChild<QPushButton *>(QStringLiteral("btnDevisRecuperer")))
            return button;
    }
    return nullptr;
}

void installRetrievalClick()
{
    const QString ready = qEnvironmentVariable("ZEMBREL_BENCH_READY");
    if (ready.isEmpty())
        return;
    auto *poll = new QTimer(QCoreApplication::instance());
    auto clickedAt = std::make_shared<long long>(0);
    QObject::connect(poll, &QTimer::timeout, poll, [poll, ready, clickedAt] {
        QPushButton *button = retrievalButton();
        if (!button || !button->isEnabled() || !button->isVisible() || !QFileInfo::exists(ready))
            return;
        poll->stop();
        *clickedAt = monotonicNs();
        // Queued: the click runs from the event loop, as a user's would, not inside this timer's handler.
        QMetaObject::invokeMethod(button, &QPushButton::click, Qt::QueuedConnection);
    });
    QObject::connect(QCoreApplication::instance(), &QCoreApplication::aboutToQuit, [clickedAt] {
        std::fprintf(stderr, "retrieval_ns %lld %lld\n", *clickedAt, monotonicNs());
        std::fflush(stderr);
    });
    poll->start(2);
}

} // namespace

Q_COREAPP_STARTUP_FUNCTION(installRetrievalClick)
