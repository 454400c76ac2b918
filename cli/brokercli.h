#pragma once
// What "publish" and "agent" share: the broker options and the fleet's ID.

#include "sites/mqttclient.h"

#include <QStringList>
#include <optional>

namespace dotsign::cli {

class Options;

// --broker URL, --broker-user U, --broker-password-file F, --broker-ca F, --fleet ID.
QStringList brokerOptionNames();

// The connection the options describe; empty, with the reason, when one is
// missing or wrong. The password is read from its file (its first line):
// never from the command line, where other users could read it.
std::optional<MqttSettings> brokerFromOptions(const Options& opts, QString* error);

// --fleet, or `fallback` without it; empty, with the reason, when it cannot be a topic level.
QString fleetFromOptions(const Options& opts, const QString& fallback, QString* error);

} // namespace dotsign::cli
