// ConfigurateurZembrel local platform: the behaviours that the tests and the demo may ask of the platform.
// SPDX-License-Identifier: MIT
#include "simulator/PlatformScenario.h"

#include <array>

namespace PlatformScenario {

namespace {

// Translates scenarios to and from their command-line names through one table, which both lookups
// and the listing scan in its order.
struct NamedScenario
{
    Scenario scenario;
    const char16_t *name;
};
// A new scenario needs its entry here and a larger count; until then name() answers an empty
// string for it and fromName() cannot reach it.
constexpr std::array<NamedScenario, 6> Names = {{
    {Scenario::Normal, u"normal"},
    {Scenario::InfoClientRefusee, u"info-client-refusee"},
    {Scenario::ReferenceVide, u"reference-vide"},
    {Scenario::XmlVide, u"xml-vide"},
    {Scenario::Lent, u"lent"},
    {Scenario::GrosXml, u"gros-xml"},
}};

} // namespace

std::optional<Scenario> fromName(const QString &name)
{
    // The match is exact, case included: "lent" finds a scenario, "Lent" gives nullopt.
    for (const NamedScenario &entry : Names) {
        if (name == QStringView(entry.name))
            return entry.scenario;
    }
    return std::nullopt;
}

QString name(Scenario scenario)
{
    for (const NamedScenario &entry : Names) {
        if (entry.scenario == scenario)
            return QString::fromUtf16(entry.name);
    }
    return QString();
}

QStringList names()
{
    QStringList list;
    for (const NamedScenario &entry : Names)
        list.append(QString::fromUtf16(entry.name));
    return list;
}

} // namespace PlatformScenario
