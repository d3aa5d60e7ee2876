// ConfigurateurZembrel: text for the standard output of a Windows console program: UTF-16 to a console, the
// console's code page to a pipe or a file.
// SPDX-License-Identifier: MIT
#include "platform/core/ConsoleOutput.h"

#include <QStringDecoder>
#include <QTextStream>

#include <qt_windows.h>

#include <vector>

using namespace Qt::Literals::StringLiterals;

namespace {

// The UTF-8 that the text stream writes, decoded back to UTF-16 for the output. The decoder keeps a character
// split between two writes until its last byte arrives.
class WindowsOutputDevice : public QIODevice
{
public:
    explicit WindowsOutputDevice(HANDLE output)
        : m_output(output)
    {
        open(QIODevice::WriteOnly | QIODevice::Unbuffered);
    }

protected:
    qint64 readData(char *, qint64) override { return -1; }
    qint64 writeData(const char *data, qint64 size) override
    {
        return put(m_decoder.decode(QByteArrayView(data, size))) ? size : -1;
    }
    virtual bool put(QString text) = 0;

    HANDLE m_output;

private:
    QStringDecoder m_decoder {QStringDecoder::Utf8};
};

class ConsoleDevice : public WindowsOutputDevice
{
public:
    using WindowsOutputDevice::WindowsOutputDevice;

protected:
    bool put(QString text) override
    {
        const auto *wide = reinterpret_cast<const wchar_t *>(text.utf16());
        qsizetype left = text.size();
        while (left > 0) {
            DWORD written = 0;
            const DWORD chunk = DWORD(qMin<qsizetype>(left, 8192));
            if (!WriteConsoleW(m_output, wide, chunk, &written, nullptr) || written == 0)
                return false;
            wide += written;
            left -= written;
        }
        return true;
    }
};

class CodePageDevice : public WindowsOutputDevice
{
public:
    CodePageDevice(HANDLE output, UINT codePage)
        : WindowsOutputDevice(output)
        , m_codePage(codePage)
    {
    }

protected:
    bool put(QString text) override
    {
        if (text.isEmpty())
            return true;
        text.replace(u"\n"_s, u"\r\n"_s);
        const auto *wide = reinterpret_cast<const wchar_t *>(text.utf16());
        // A character the code page lacks becomes what Windows makes of it: a near letter, else "?".
        const int length = WideCharToMultiByte(m_codePage, 0, wide, int(text.size()), nullptr, 0, nullptr, nullptr);
        if (length <= 0)
            return false;
        std::vector<char> bytes(static_cast<size_t>(length));
        WideCharToMultiByte(m_codePage, 0, wide, int(text.size()), bytes.data(), length, nullptr, nullptr);
        const char *next = bytes.data();
        DWORD left = DWORD(length);
        while (left > 0) {
            DWORD written = 0;
            if (!WriteFile(m_output, next, left, &written, nullptr) || written == 0)
                return false;
            next += written;
            left -= written;
        }
        return true;
    }

private:
    UINT m_codePage;
};

} // namespace

ConsoleOutput::ConsoleOutput()
{
    HANDLE output = GetStdHandle(STD_OUTPUT_HANDLE);
    DWORD mode = 0;
    if (output != INVALID_HANDLE_VALUE && output != nullptr) {
        if (GetConsoleMode(output, &mode)) {
            m_device = std::make_unique<ConsoleDevice>(output);
        } else {
            // No console at all: GetConsoleOutputCP fails and gives 0.
            const UINT consoleCodePage = GetConsoleOutputCP();
            m_device = std::make_unique<CodePageDevice>(output, consoleCodePage ? consoleCodePage : GetOEMCP());
        }
        m_stream = std::make_unique<QTextStream>(m_device.get());
        return;
    }
    // Started without a standard output: the text goes nowhere.
    m_stream = std::make_unique<QTextStream>(stdout);
}

ConsoleOutput::~ConsoleOutput()
{
    m_stream->flush();
}
