// ConfigurateurZembrel: text for the standard output that whoever reads it can read: a console, or a program
// reading a pipe or a file.
// SPDX-License-Identifier: MIT
#pragma once

#include <QIODevice>

#include <memory>

class QTextStream;

// The stream a console program prints to.
//
// On Windows a console shows UTF-16 whatever its code page, so there the text goes to the console as UTF-16, as
// WriteConsoleW takes it. A pipe or a file gets 8-bit text, which its reader decodes: cmd.exe's `type`, `find`,
// `findstr` and `more`, and PowerShell reading a program's output, all decode it in the console's output code
// page (850 in a French cmd.exe, 65001 after `chcp 65001`). So the text is written in that code page, the one of
// the console the program runs in (GetConsoleOutputCP), and in the system's OEM code page, which a new console
// starts with, where the program has no console at all. Lines end with CR LF.
//
// Elsewhere (Linux) the stream writes UTF-8 to the standard output, whatever it is.
class ConsoleOutput
{
public:
    ConsoleOutput();
    ~ConsoleOutput();
    QTextStream &stream() { return *m_stream; }

private:
    std::unique_ptr<QIODevice> m_device;
    std::unique_ptr<QTextStream> m_stream;
};
