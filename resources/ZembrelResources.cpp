// ConfigurateurZembrel: the program's resources (logo, icon, visual style).
// SPDX-License-Identifier: MIT
#include "resources/ZembrelResources.h"

#include <QtGlobal>

// Q_INIT_RESOURCE must stand outside any namespace.
static void registerZembrelQrc()
{
    Q_INIT_RESOURCE(zembrel);
}

void initZembrelResources()
{
    static const bool once = (registerZembrelQrc(), true);
    Q_UNUSED(once);
}
