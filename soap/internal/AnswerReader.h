// ConfigurateurZembrel: turns a SOAP answer into the operation's result, or raises its fault.
// SPDX-License-Identifier: MIT
#pragma once

#include "soap/TypeInfo.h"
#include "soap/internal/HttpTransport.h"
#include "soap/internal/SoapTree.h"

#include <QVariant>

struct RegisteredInterface;

namespace AnswerReader {

/**
 * The result of `operation` read from an HTTP answer: the first child of the answer struct. A SOAP Fault
 * raises the registered fault class its detail carries, or ERemotableException; an answer that is no SOAP
 * envelope raises HttpTransportError (when the HTTP status is not 200) or SoapError.
 */
QVariant readResult(const HttpAnswer &answer, const RegisteredInterface &iface, const OperationInfo &operation);
/** The same, for an answer whose body was read into `doc` as it arrived (SoapTreeBuilder). */
QVariant readResult(const HttpAnswer &answer, const SoapDocument &doc, const RegisteredInterface &iface,
    const OperationInfo &operation);

} // namespace AnswerReader
