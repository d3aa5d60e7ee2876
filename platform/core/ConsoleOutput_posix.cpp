// ConfigurateurZembrel: text for the standard output, in UTF-8 as the terminals and pipes of Linux read it.
// SPDX-License-Identifier: MIT
#include "platform/core/ConsoleOutput.h"

#include <QTextStream>

#include <cstdio>

ConsoleOutput::ConsoleOutput()
    : m_stream(std::make_unique<QTextStream>(stdout))
{
}

ConsoleOutput::~ConsoleOutput()
{
    m_stream->flush();
}
