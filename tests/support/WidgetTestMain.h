// ConfigurateurZembrel tests: the one main of the widget suites, under the program's own application object.
// SPDX-License-Identifier: MIT
#pragma once

#include "platform/ui/Forms.h"

#include <QTest>

/** main() for a suite of widgets: a TApplication prepared as the program prepares it (French texts of Qt,
    substitute faces, the global Application), then the test class TestClass. */
#define ZEMBREL_WIDGET_TEST_MAIN(TestClass)                                                                            \
    int main(int argc, char *argv[])                                                                                   \
    {                                                                                                                  \
        TApplication application(argc, argv);                                                                          \
        application.Initialize();                                                                                      \
        TestClass test;                                                                                                \
        QTEST_SET_MAIN_SOURCE_PATH                                                                                     \
        return QTest::qExec(&test, argc, argv);                                                                        \
    }
