// ConfigurateurZembrel: a failed service call sorted by kind, for whoever reports it without knowing the layers below.
// SPDX-License-Identifier: MIT
#include "connector/CallFailure.h"

#include "platform/core/Exception.h"
#include "service/quorvane_plinthor.h"
#include "soap/Remotable.h"
#include "soap/SoapErrors.h"

#include <exception>

CallFailure currentCallFailure()
{
    CallFailure failure;
    try {
        throw;
    } catch (const NS_quorvane_plinthor::FailureType &fault) {
        failure.kind = CallFailure::ServiceFault;
        failure.message = fault.Message();
        failure.soapFaultCode = fault.FaultCode();
        failure.serviceFaultCode = fault.faultcode;
        failure.serviceFaultString = fault.faultstring;
        failure.serviceFaultDetail = fault.faultdetail;
    } catch (const ERemotableException &fault) {
        failure.kind = CallFailure::SoapFault;
        failure.message = fault.Message();
        failure.soapFaultCode = fault.FaultCode();
    } catch (const HttpTransportError &error) {
        failure.kind = CallFailure::Transport;
        failure.message = error.Message();
    } catch (const SoapError &error) {
        failure.kind = CallFailure::UnreadableAnswer;
        failure.message = error.Message();
    } catch (const EAbort &error) {
        failure.kind = CallFailure::Aborted;
        failure.message = error.Message();
    } catch (const Exception &error) {
        failure.kind = CallFailure::Connector;
        failure.message = error.Message();
    } catch (const std::exception &error) {
        failure.kind = CallFailure::Connector;
        failure.message = QString::fromLocal8Bit(error.what());
    } catch (...) {
        failure.kind = CallFailure::Unknown;
    }
    return failure;
}
