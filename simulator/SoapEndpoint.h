// ConfigurateurZembrel local platform: the SOAP endpoint without its HTTP: one request in, one answer out.
// SPDX-License-Identifier: MIT
#pragma once

#include "simulator/RecordedCall.h"

#include <QtCore/QByteArray>
#include <QtCore/QString>

#include <optional>

class PlatformService;

// Refuses, with a fault about the message, what a real server refuses: an oversized body, a request that is not a
// SOAP 1.1 call of one of the eleven operations, a SOAPAction naming another operation. Everything else is a call,
// answered by the service.
class SoapEndpoint
{
public:
    static constexpr qsizetype MaximumRequestBytes = 1024 * 1024;

    struct Exchange
    {
        QByteArray answer;
        bool fault = false;
        // The call as read, with the outcome of its answer; none for a request refused before it was a call.
        std::optional<RecordedCall> call;
    };

    explicit SoapEndpoint(PlatformService &service);

    // soapAction: the header as received, quotes included; nothing when the request had none.
    Exchange answer(const QByteArray &body, const std::optional<QString> &soapAction);

private:
    PlatformService &m_service;
};
