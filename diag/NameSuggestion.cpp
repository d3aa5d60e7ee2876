// ConfigurateurZembrel diagnostics: the expected name that a misspelt one most likely meant.
// SPDX-License-Identifier: MIT
#include "diag/NameSuggestion.h"

#include <QList>

#include <algorithm>

namespace {

// Edits between two names (insertion, deletion, substitution, swap of neighbours), the optimal string alignment
// distance. Names are a few letters long: the quadratic table costs nothing.
qsizetype editDistance(const QString &a, const QString &b)
{
    const qsizetype n = a.size();
    const qsizetype m = b.size();
    QList<QList<qsizetype>> d(n + 1, QList<qsizetype>(m + 1, 0));
    for (qsizetype i = 0; i <= n; ++i)
        d[i][0] = i;
    for (qsizetype j = 0; j <= m; ++j)
        d[0][j] = j;
    for (qsizetype i = 1; i <= n; ++i) {
        for (qsizetype j = 1; j <= m; ++j) {
            const qsizetype cost = a[i - 1] == b[j - 1] ? 0 : 1;
            d[i][j] = std::min({d[i - 1][j] + 1, d[i][j - 1] + 1, d[i - 1][j - 1] + cost});
            if (i > 1 && j > 1 && a[i - 1] == b[j - 2] && a[i - 2] == b[j - 1])
                d[i][j] = std::min(d[i][j], d[i - 2][j - 2] + 1);
        }
    }
    return d[n][m];
}

// One slip in a short name, two in a long one: more would suggest a name for any word.
qsizetype allowedSlips(const QString &candidate)
{
    return candidate.size() >= 10 ? 2 : 1;
}

} // namespace

QString closestName(const QString &name, const QStringList &candidates)
{
    const QString folded = name.trimmed().toLower();
    QString best;
    qsizetype bestDistance = -1;
    for (const QString &candidate : candidates) {
        const qsizetype distance = editDistance(folded, candidate.toLower());
        if (distance == 0)
            return QString();
        if (distance <= allowedSlips(candidate) && (bestDistance < 0 || distance < bestDistance)) {
            best = candidate;
            bestDistance = distance;
        }
    }
    return best;
}
