#pragma once
// SIGINT and SIGTERM end the event loop of a command that runs until stopped.

#include <QObject>

namespace dotsign::cli {

// The handler writes to a pipe; a notifier owned by `owner` quits the event
// loop outside the handler. False when the pipe or the handlers cannot be set.
bool catchStopSignals(QObject* owner);

} // namespace dotsign::cli
