// ConfigurateurZembrel diagnostics: the tool's output, readable on a Windows console.
// SPDX-License-Identifier: MIT
#include "ConsoleOutput.h"

#include <QTextStream>

#include <cstdio>

#if defined(Q_OS_WIN)
#include <qt_windows.h>

namespace {

// The UTF-8 that the text stream writes, turned into UTF-16 for the console. The decoder keeps a character
// split between two writes until its last byte arrives.
class WideConsoleDevice : public QIODevice
{
public:
    explicit WideConsoleDevice(HANDLE console)
        : m_console(console)
    {
        open(QIODevice::WriteOnly | QIODevice::Unbuffered);
    }

protected:
    qint64 readData(char *, qint64) override { return -1; }
    qint64 writeData(const char *data, qint64 size) override
    {
        const QString text = m_decoder.decode(QByteArrayView(data, size));
        const auto *wide = reinterpret_cast<const wchar_t *>(text.utf16());
        qsizetype left = text.size();
        while (left > 0) {
            DWORD written = 0;
            const DWORD chunk = DWORD(qMin<qsizetype>(left, 8192));
            if (!WriteConsoleW(m_console, wide, chunk, &written, nullptr) || written == 0)
                return -1;
            wide += written;
            left -= written;
        }
        return size;
    }

private:
    HANDLE m_console;
    QStringDecoder m_decoder {QStringDecoder::Utf8};
};

// The console behind the standard output, or null when the output goes to a file or a pipe.
HANDLE standardOutputConsole()
{
    HANDLE output = GetStdHandle(STD_OUTPUT_HANDLE);
    DWORD mode = 0;
    if (output == INVALID_HANDLE_VALUE || output == nullptr || !GetConsoleMode(output, &mode))
        return nullptr;
    return output;
}

} // namespace
#endif

ConsoleOutput::ConsoleOutput()
{
#if defined(Q_OS_WIN)
    if (HANDLE console = standardOutputConsole()) {
        m_console = std::make_unique<WideConsoleDevice>(console);
        m_stream = std::make_unique<QTextStream>(m_console.get());
        return;
    }
#endif
    m_stream = std::make_unique<QTextStream>(stdout);
}

ConsoleOutput::~ConsoleOutput()
{
    m_stream->flush();
}
