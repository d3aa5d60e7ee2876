// ConfigurateurZembrel: the program's resources (logo, icon, visual style).
// SPDX-License-Identifier: MIT
#pragma once

// Makes the resources of zembrel.qrc available under ":/". They live in a static library, whose
// registration the linker would drop unless something calls it; safe to call more than once.
void initZembrelResources();
