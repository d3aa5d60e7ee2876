// ConfigurateurZembrel local platform: the service description, for a given endpoint.
// SPDX-License-Identifier: MIT
#include "simulator/QuorvaneWsdl.h"

#include "QuorvaneContract.h"
#include "simulator/MarkupEscape.h"

#include <QtCore/QFile>

using namespace Qt::Literals::StringLiterals;

QString quorvaneWsdlTemplate()
{
    QFile file(u":/simulator/quorvane_plinthor.wsdl"_s);
    if (!file.open(QIODevice::ReadOnly))
        qFatal("The service description is missing from the resources of zembrel_simulator");
    return QString::fromUtf8(file.readAll());
}

QString quorvaneWsdl(const QString &endpointUrl)
{
    static const QString text = quorvaneWsdlTemplate();
    QString result = text;
    result.replace(u"%QUORVANE_TYPE_NAMESPACE%"_s, QString::fromUtf16(QuorvaneContract::TypeNamespace));
    // The address stands in an attribute value: soap:address location="…".
    result.replace(u"%QUORVANE_ENDPOINT_URL%"_s, MarkupEscape::value(endpointUrl));
    return result;
}
