// ConfigurateurZembrel tests: prints one line of French through ConsoleOutput, for tst_consoleoutput to read
// through a pipe as a Windows program's reader would.
//   console_printer [--no-console | --console CODEPAGE]
// On Windows, --no-console leaves the console the program was given, and --console gives it one (a new one if it
// had none) whose output code page is CODEPAGE; the standard output stays the pipe it was started with.
// SPDX-License-Identifier: MIT
#include "platform/core/ConsoleOutput.h"

#include <QCoreApplication>
#include <QStringList>
#include <QTextStream>

#if defined(Q_OS_WIN)
#include <qt_windows.h>
#endif

using namespace Qt::Literals::StringLiterals;

int main(int argc, char *argv[])
{
    QCoreApplication application(argc, argv);
    const QStringList arguments = QCoreApplication::arguments().mid(1);
#if defined(Q_OS_WIN)
    HANDLE pipe = GetStdHandle(STD_OUTPUT_HANDLE);
    if (arguments.value(0) == u"--no-console"_s) {
        FreeConsole();
    } else if (arguments.value(0) == u"--console"_s) {
        // A new console would take over the standard handles: the pipe is given back to the output.
        if (!GetConsoleWindow() && GetConsoleOutputCP() == 0)
            AllocConsole();
        if (!SetConsoleOutputCP(arguments.value(1).toUInt()))
            return 3;
        SetStdHandle(STD_OUTPUT_HANDLE, pipe);
    }
#else
    Q_UNUSED(arguments);
#endif
    ConsoleOutput console;
    console.stream() << u"Connexion : ÉCHEC « délai dépassé »"_s << Qt::endl << u"Résultat : à revoir."_s << Qt::endl;
    return 0;
}
