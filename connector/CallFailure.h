// ConfigurateurZembrel: a failed service call sorted by kind, for whoever reports it without knowing the layers below.
// SPDX-License-Identifier: MIT
#pragma once

#include "platform/core/TextForms.h"

struct CallFailure
{
    enum Kind {
        ServiceFault, // the service's own FailureType fault
        SoapFault, // another SOAP fault
        Transport, // the exchange failed below SOAP: connection, TLS, proxy, HTTP status, time limit
        UnreadableAnswer, // an answer that is no answer of the operation called (an HTML page, bad XML)
        Aborted, // the user left during the call
        Connector, // another error of the connector
        Unknown,
    };
    Kind kind = Unknown;
    UnicodeString message; // the error's own text
    UnicodeString soapFaultCode; // SoapFault and ServiceFault
    qint32 serviceFaultCode = 0; // ServiceFault: FailureType's members
    UnicodeString serviceFaultString;
    UnicodeString serviceFaultDetail;
};

// The error being handled: to be called inside a catch block only.
CallFailure currentCallFailure();
