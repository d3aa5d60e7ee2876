// ConfigurateurZembrel tests: whether the Windows build runs under Wine rather than on Windows.
// SPDX-License-Identifier: MIT
#include "tests/support/UnderWine.h"

#include <qt_windows.h>

namespace TestSystem {

bool underWine()
{
    // Wine's ntdll exports its version; Windows' has no such function.
    const HMODULE ntdll = GetModuleHandleW(L"ntdll.dll");
    return ntdll && GetProcAddress(ntdll, "wine_get_version");
}

} // namespace TestSystem
