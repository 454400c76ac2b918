/*
 * Turns SIGINT and SIGTERM into a quit of the Qt event loop: the handler only writes one byte to a
 * nonblocking pipe, and a socket notifier on the read end calls QCoreApplication::quit inside the
 * event loop.
 */
#include "cli/stopsignals.h"

#include <QCoreApplication>
#include <QSocketNotifier>
#include <csignal>
#include <fcntl.h>
#include <unistd.h>

namespace dotsign::cli {

namespace {

int g_signalPipe[2] = {-1, -1};

void onSignal(int)
{
    const char c = 1;
    // write is async-signal-safe, and because the pipe is nonblocking, a full pipe drops the byte
    // instead of blocking the handler.
    const ssize_t n = ::write(g_signalPipe[1], &c, 1);
    (void)n;
}

} // namespace

bool catchStopSignals(QObject* owner)
{
    if (::pipe2(g_signalPipe, O_CLOEXEC | O_NONBLOCK) != 0)
        return false;
    auto* notifier = new QSocketNotifier(g_signalPipe[0], QSocketNotifier::Read, owner);
    QObject::connect(notifier, &QSocketNotifier::activated, owner, [] { QCoreApplication::quit(); });
    struct sigaction sa = {};
    sa.sa_handler = onSignal;
    sigemptyset(&sa.sa_mask);
    return ::sigaction(SIGINT, &sa, nullptr) == 0 && ::sigaction(SIGTERM, &sa, nullptr) == 0;
}

} // namespace dotsign::cli
