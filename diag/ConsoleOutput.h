// ConfigurateurZembrel diagnostics: the tool's output, readable on a Windows console.
// SPDX-License-Identifier: MIT
#pragma once

#include <QIODevice>
#include <QStringDecoder>

#include <memory>

class QTextStream;

// The stream the tool prints to. A Windows console shows its own code page (850 in a French cmd.exe), in
// which UTF-8 bytes come out garbled: there the text goes to the console as UTF-16, which every code page
// shows. Elsewhere (a file, a pipe, any Linux terminal) the stream writes UTF-8 to the standard output.
class ConsoleOutput
{
public:
    ConsoleOutput();
    ~ConsoleOutput();
    QTextStream &stream() { return *m_stream; }

private:
    std::unique_ptr<QIODevice> m_console;
    std::unique_ptr<QTextStream> m_stream;
};
