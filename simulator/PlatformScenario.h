// ConfigurateurZembrel local platform: the behaviours that the tests and the demo may ask of the platform.
// SPDX-License-Identifier: MIT
#pragma once

#include <QtCore/QObject>
#include <QtCore/QString>
#include <QtCore/QStringList>

#include <optional>

namespace PlatformScenario {
Q_NAMESPACE

// Each one changes one answer of the service, or (Lent) when the endpoint's answers leave.
enum class Scenario {
    Normal, // "normal"
    InfoClientRefusee, // "info-client-refusee": setInfoClient answers false
    ReferenceVide, // "reference-vide": save answers the empty string
    XmlVide, // "xml-vide": getDataConfigurator answers the empty string
    Lent, // "lent": every answer of the SOAP endpoint waits the platform's answer delay
    GrosXml, // "gros-xml": getDataConfigurator answers a quote of the service's large XML size
};
Q_ENUM_NS(Scenario)

// The names of the command line, as in the comments above.
std::optional<Scenario> fromName(const QString &name);
QString name(Scenario scenario);
QStringList names();

} // namespace PlatformScenario
