// ConfigurateurZembrel benchmark: the smallest Qt Widgets program that shows a window, the yardstick for the
// connector's start-up (tests/bench/run_bench.py times both to their first paint).
// SPDX-License-Identifier: MIT
#include <QApplication>
#include <QWidget>

int main(int argc, char **argv)
{
    QApplication app(argc, argv);
    QWidget window;
    window.setWindowTitle(QStringLiteral("Fenêtre minimale"));
    window.resize(400, 300);
    window.show();
    return app.exec();
}
