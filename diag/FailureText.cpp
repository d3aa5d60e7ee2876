// ConfigurateurZembrel diagnostics: a failed call in one French sentence that says what kind of failure it is.
// SPDX-License-Identifier: MIT
#include "diag/FailureText.h"

using namespace Qt::Literals::StringLiterals;

namespace {

namespace Texts {
// %3 is the whole FaultDetail text or nothing, so that a fault without detail leaves no empty
// label before the closing bracket.
const QString Fault = u"%1 (faute du service FailureType, code %2%3)"_s;
const QString FaultDetail = u", détail\u00a0: %1"_s;
const QString SoapFault = u"faute SOAP %1\u00a0: %2"_s;
const QString Transport = u"erreur de transport\u00a0: %1"_s;
const QString UnreadableAnswer = u"réponse du service illisible\u00a0: %1"_s;
const QString Aborted = u"appel interrompu."_s;
const QString UnknownError = u"erreur inconnue."_s;
} // namespace Texts

} // namespace

// The switch has no default case, so that a compiler can warn of a kind added to CallFailure and
// forgotten here. At run time such a kind falls through to UnknownError.
QString failureText(const CallFailure &failure)
{
    switch (failure.kind) {
    case CallFailure::ServiceFault: {
        QString text = failure.message;
        // The service's own string is added only when it says something more: "A" with "A" gives
        // "A", "A" with "B" gives "A : B".
        if (!failure.serviceFaultString.isEmpty() && failure.serviceFaultString != text)
            text += u"\u00a0: "_s + failure.serviceFaultString;
        const QString detail
            = failure.serviceFaultDetail.isEmpty() ? QString() : Texts::FaultDetail.arg(failure.serviceFaultDetail);
        // One arg() call fills the three places in a single pass. With chained calls, a "%2"
        // inside the service's text would be taken for a place to fill.
        return Texts::Fault.arg(text, QString::number(failure.serviceFaultCode), detail);
    }
    case CallFailure::SoapFault:
        return Texts::SoapFault.arg(failure.soapFaultCode, failure.message);
    case CallFailure::Transport:
        return Texts::Transport.arg(failure.message);
    case CallFailure::UnreadableAnswer:
        return Texts::UnreadableAnswer.arg(failure.message);
    case CallFailure::Aborted:
        return Texts::Aborted;
    case CallFailure::Connector:
        return failure.message;
    case CallFailure::Unknown:
        break;
    }
    return Texts::UnknownError;
}
