// ConfigurateurZembrel: the program's command line.
// SPDX-License-Identifier: MIT
#include "CommandLine.h"

#include <QCoreApplication>
#include <QStringList>

int ParamCount()
{
    const qsizetype count = QCoreApplication::arguments().size();
    // Without an application object Qt returns an empty list, so the count stays at 0 instead of
    // falling to -1.
    return count > 0 ? int(count - 1) : 0;
}

UnicodeString ParamStr(int index)
{
    const QStringList arguments = QCoreApplication::arguments();
    if (index < 0 || index >= arguments.size())
        return {};
    return arguments.at(index);
}
