// ConfigurateurZembrel: the fixed texts of the entry function, in one place.
// SPDX-License-Identifier: MIT
#pragma once

#include "platform/core/TextForms.h"

namespace EntryTexts {
// Shown when the host passes other than two arguments; spelt as users know it.
UnicodeString wrongArguments();
} // namespace EntryTexts
