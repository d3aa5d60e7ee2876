// ConfigurateurZembrel tests: whether the Windows build runs under Wine rather than on Windows.
// SPDX-License-Identifier: MIT
#pragma once

namespace TestSystem {

/**
 * True in a Windows program that Wine runs. Where Wine draws differently from Windows, a check states it
 * as an expected failure under Wine alone, and stays strict on Windows.
 */
bool underWine();

} // namespace TestSystem
