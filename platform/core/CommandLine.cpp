// ConfigurateurZembrel: the program's command line, as the system gives it.
// SPDX-License-Identifier: MIT
#include "platform/core/CommandLine.h"

#include <QStringList>

#if defined(Q_OS_WIN)
#include <qt_windows.h>
#include <shellapi.h>
#endif

namespace {

QStringList &recordedArguments()
{
    static QStringList arguments;
    return arguments;
}

#if defined(Q_OS_WIN)
// The wide command line split by the system's own rules; empty when it cannot be read.
QStringList systemCommandLine()
{
    int count = 0;
    LPWSTR *words = CommandLineToArgvW(GetCommandLineW(), &count);
    if (!words)
        return {};
    QStringList arguments;
    for (int i = 0; i < count; ++i)
        arguments.append(QString::fromWCharArray(words[i]));
    LocalFree(words);
    return arguments;
}
#endif

} // namespace

namespace Platform {

ApplicationArguments recordCommandLine(int argc, char *argv[])
{
    QStringList arguments;
    for (int i = 0; i < argc && argv[i]; ++i)
        arguments.append(QString::fromLocal8Bit(argv[i]));
#if defined(Q_OS_WIN)
    // The C runtime splits the same command line by the same rules, in the ANSI code page: the same count
    // means `argv` is this process's command line, read here without the lossy conversion.
    if (const QStringList wide = systemCommandLine(); wide.size() == arguments.size())
        arguments = wide;
#endif
    recordedArguments() = arguments;

    static char programName[] = "ConfigurateurZembrel";
    static int applicationArgc = 1;
    static char *applicationArgv[2] = {};
    applicationArgc = 1;
    applicationArgv[0] = argc > 0 && argv[0] ? argv[0] : programName;
    return {applicationArgc, applicationArgv};
}

} // namespace Platform

int ParamCount()
{
    const qsizetype count = recordedArguments().size();
    return count > 0 ? int(count - 1) : 0;
}

UnicodeString ParamStr(int index)
{
    const QStringList &arguments = recordedArguments();
    if (index < 0 || index >= arguments.size())
        return {};
    return arguments.at(index);
}
