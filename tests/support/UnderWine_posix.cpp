// ConfigurateurZembrel tests: whether the Windows build runs under Wine rather than on Windows.
// SPDX-License-Identifier: MIT
#include "tests/support/UnderWine.h"

namespace TestSystem {

bool underWine()
{
    return false;
}

} // namespace TestSystem
