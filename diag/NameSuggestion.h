// ConfigurateurZembrel diagnostics: the expected name that a misspelt one most likely meant.
// SPDX-License-Identifier: MIT
#pragma once

#include <QString>
#include <QStringList>

// The candidate within a typing slip or two of `name` (a letter missing, added, changed, or two swapped; letter case
// does not count, as in the file's reader), the closest first; empty when none is that close or `name` is one of them.
QString closestName(const QString &name, const QStringList &candidates);
