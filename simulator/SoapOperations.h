// ConfigurateurZembrel local platform: the eleven operations on the wire, each read from its call, asked of the
// service and written back as its answer or fault.
// SPDX-License-Identifier: MIT
#pragma once

#include "simulator/RecordedCall.h"

#include <QtCore/QByteArray>
#include <QtCore/QStringList>

class PlatformService;

namespace SoapOperations {

// faultcode of the FailureType detail.
inline constexpr int LoginRefusedCode = 12;
inline constexpr int UnknownSessionCode = 13;

// The eleven, in the order of the service description.
const QStringList &names();

struct Answer
{
    QByteArray body;
    bool fault = false;
    int failureCode = 0; // of the FailureType detail; 0 for an answer or a fault about the message
};

// The call must name one of names(). A session that authenticatePlinthor never answered gets fault 13; a record
// parameter that is missing, a fault about the message.
Answer answer(PlatformService &service, const RecordedCall &call);

} // namespace SoapOperations
