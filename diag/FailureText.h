// ConfigurateurZembrel diagnostics: a failed call in one French sentence that says what kind of failure it is.
// SPDX-License-Identifier: MIT
#pragma once

#include "connector/CallFailure.h"

#include <QString>

QString failureText(const CallFailure &failure);
