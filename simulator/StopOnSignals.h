// ConfigurateurZembrel local platform: the executable ends its event loop on the system's stop requests.
// SPDX-License-Identifier: MIT
#pragma once

class QCoreApplication;

// SIGINT and SIGTERM quit the event loop of `app`, so that the program ends as when its loop returns. The local
// platform is built where Qt HttpServer is: on Linux.
void stopOnSignals(QCoreApplication &app);
