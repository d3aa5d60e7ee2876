// ConfigurateurZembrel diagnostics: what the network shows of a failed call: the proxy in the way, the server's
// certificate, the page a web server answered instead of the service.
// SPDX-License-Identifier: MIT
#pragma once

#include "connector/CallFailure.h"

#include <QString>
#include <QStringList>
#include <QUrl>

// "Proxy : …": the proxy that the system's settings give for `endpoint`, or none.
QString proxyLine(const QUrl &endpoint);

// Lines that tell what to fix, looked into afresh after `failure`: on a transport error of an https address, the
// server's certificate (subject, issuer, validity) and where to install what; on an answer that was no SOAP
// answer, the start of the page's text. Nothing secret is sent to look.
QStringList networkFindings(const CallFailure &failure, const QUrl &endpoint);

// The readable text of an HTML page, its title first, blanks collapsed.
QString htmlPageText(const QByteArray &body, const QByteArray &contentType);
