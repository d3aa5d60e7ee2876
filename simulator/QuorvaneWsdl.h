// ConfigurateurZembrel local platform: the service description, for a given endpoint.
// SPDX-License-Identifier: MIT
#pragma once

#include <QtCore/QString>

// The text of quorvane_plinthor.wsdl (kept in this folder and built into the library), with its type namespace
// set to the build's one and its soap:address set to endpointUrl.
QString quorvaneWsdl(const QString &endpointUrl);
// The text as it stands in the file, placeholders included.
QString quorvaneWsdlTemplate();
