// ConfigurateurZembrel diagnostics: a hand-off file checked as the host reads it.
// SPDX-License-Identifier: MIT
#pragma once

#include "diag/DiagnosticReport.h"

#include <QString>

// Checks the file at `path` as the host reads it: present, in the system's 8-bit code page, ending with CR LF, well
// formed once decoded, and what quote it holds (its reference, whether a configuration was saved). Returns the exit
// status.
int checkHandOffFile(DiagnosticReport &report, const QString &path);
