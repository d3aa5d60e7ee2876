// ConfigurateurZembrel tests: a tool or package that a suite needs and the machine lacks.
// SPDX-License-Identifier: MIT
#pragma once

#include <QTest>

namespace MissingTool {

/** True under continuous integration (CI set and not empty), where a missing tool is a broken machine. */
inline bool failsTheRun()
{
    return !qEnvironmentVariableIsEmpty("CI");
}

} // namespace MissingTool

/** Skips the running test with `message` (const char *), or fails it under continuous integration. */
#define ZEMBREL_SKIP_UNLESS_CI(message)                                                                                \
    do {                                                                                                               \
        if (MissingTool::failsTheRun())                                                                                \
            QFAIL(message);                                                                                            \
        QSKIP(message);                                                                                                \
    } while (false)
