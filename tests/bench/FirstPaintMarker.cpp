// ConfigurateurZembrel benchmark: preloaded into a Qt Widgets program (LD_PRELOAD), prints the monotonic clock when
// the program's first window has been painted, then ends the program. The same library measures the connector and
// the minimal window alike, and neither carries any code for it.
// Output on standard error: "first_paint_ns <CLOCK_MONOTONIC nanoseconds> <class of the window>".
// SPDX-License-Identifier: MIT
#include <QCoreApplication>
#include <QEvent>
#include <QMetaObject>
#include <QWidget>

#include <cstdio>
#include <ctime>
#include <unistd.h>

namespace {

class FirstPaintFilter : public QObject
{
public:
    using QObject::QObject;

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (!m_seen && event->type() == QEvent::Paint && watched->isWidgetType()
            && static_cast<QWidget *>(watched)->isWindow()) {
            m_seen = true;
            const QByteArray className = watched->metaObject()->className();
            // Queued, so that the clock is read once this paint and the flush of the window's backing store
            // that follows it in the same update are done.
            QMetaObject::invokeMethod(
                this,
                [className] {
                    timespec now {};
                    clock_gettime(CLOCK_MONOTONIC, &now);
                    std::fprintf(stderr, "first_paint_ns %lld %s\n",
                        static_cast<long long>(now.tv_sec) * 1000000000LL + now.tv_nsec, className.constData());
                    std::fflush(stderr);
                    // Ends at once: what the program would do next is not part of its start-up.
                    _exit(0);
                },
                Qt::QueuedConnection);
        }
        return false;
    }

private:
    bool m_seen = false;
};

void installFirstPaintFilter()
{
    QCoreApplication::instance()->installEventFilter(new FirstPaintFilter(QCoreApplication::instance()));
}

} // namespace

Q_COREAPP_STARTUP_FUNCTION(installFirstPaintFilter)
