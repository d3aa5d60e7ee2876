// ConfigurateurZembrel tests: a port of 127.0.0.1 to which a connection is refused.
// SPDX-License-Identifier: MIT
#include "tests/support/LoopbackPort.h"

#include <QTcpServer>

quint16 LoopbackPort::unused()
{
    QTcpServer probe;
    if (!probe.listen(QHostAddress::LocalHost, 0))
        return 0;
    const quint16 port = probe.serverPort();
    probe.close();
    return port;
}
