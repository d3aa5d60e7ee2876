// ConfigurateurZembrel local platform: the service description, for a given endpoint.
// SPDX-License-Identifier: MIT
#include "QuorvaneWsdl.h"

#include "QuorvaneContract.h"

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
    QString address = endpointUrl;
    address.replace(u'&', u"&amp;"_s).replace(u'"', u"&quot;"_s).replace(u'<', u"&lt;"_s);
    QString result = text;
    result.replace(u"%QUORVANE_TYPE_NAMESPACE%"_s, QString::fromUtf16(QuorvaneContract::TypeNamespace));
    result.replace(u"%QUORVANE_ENDPOINT_URL%"_s, address);
    return result;
}
