// ConfigurateurZembrel tests: writes the 50 MB quote into a hand-off file as the connector does, saying on its
// standard output how far it got, so that a suite can kill it at a moment of its choice.
// SPDX-License-Identifier: MIT
//
//   zembrel_handoff_writer PATH
//
// Prints "N" at the Nth time the write asks whether it is still wanted, then "written" at the end.
#include "tests/faults/LargeQuote.h"

#include "platform/core/BlockingWait.h"
#include "platform/core/Exception.h"
#include "platform/core/StringList.h"

#include <QCoreApplication>

#include <cstdio>

int main(int argc, char *argv[])
{
    QCoreApplication app(argc, argv);
    if (argc != 2) {
        std::fprintf(stderr, "usage: %s PATH\n", argv[0]);
        return 2;
    }
    TStringList handOff;
    handOff.Add(LargeQuote::text());
    std::printf("0\n");
    std::fflush(stdout);
    long checks = 0;
    Platform::setWorkCheck([&checks] {
        std::printf("%ld\n", ++checks);
        std::fflush(stdout);
        return true;
    });
    try {
        handOff.SaveToFile(QString::fromLocal8Bit(argv[1]));
    } catch (const Exception &e) {
        std::fprintf(stderr, "%s\n", e.what());
        return 1;
    }
    std::printf("written\n");
    std::fflush(stdout);
    return 0;
}
