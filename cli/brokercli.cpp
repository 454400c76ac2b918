/*
 * Turns parsed command-line options into broker connection settings and a fleet ID.
 * brokerOptionNames lists the value options a command must register with Options so that
 * brokerFromOptions and fleetFromOptions can read them later. Both report failure by an empty
 * result and a message written through the error pointer, which they dereference on failure, so it
 * must not be null.
 */
#include "cli/brokercli.h"

#include "cli/options.h"
#include "fleet/signlist.h"

#include <QFile>

namespace dotsign::cli {

QStringList brokerOptionNames()
{
    return {QStringLiteral("--broker"), QStringLiteral("--broker-user"),
            QStringLiteral("--broker-password-file"), QStringLiteral("--broker-ca"),
            QStringLiteral("--fleet")};
}

std::optional<MqttSettings> brokerFromOptions(const Options& opts, QString* error)
{
    if (!opts.has(QStringLiteral("--broker"))) {
        *error = QStringLiteral("--broker mqtt://HOST:PORT or mqtts://HOST:PORT is required");
        return std::nullopt;
    }
    // fromUrl is handed the same error pointer, so when it fails its own reason is passed on
    // unchanged.
    auto settings = MqttSettings::fromUrl(opts.value(QStringLiteral("--broker")), error);
    if (!settings)
        return std::nullopt;
    settings->user = opts.value(QStringLiteral("--broker-user"));
    settings->caFile = opts.value(QStringLiteral("--broker-ca"));
    if (opts.has(QStringLiteral("--broker-password-file"))) {
        QFile file(opts.value(QStringLiteral("--broker-password-file")));
        if (!file.open(QIODevice::ReadOnly)) {
            *error = QStringLiteral("cannot read %1: %2").arg(file.fileName(), file.errorString());
            return std::nullopt;
        }
        // Only a bounded first line is read; the rest of the file is ignored.
        QByteArray line = file.readLine(4096);
        // Stripping in a loop removes both CR and LF, so "secret\r\n" from a file saved with
        // Windows line endings gives "secret".
        while (line.endsWith('\n') || line.endsWith('\r'))
            line.chop(1);
        settings->password = QString::fromUtf8(line);
    }
    return settings;
}

QString fleetFromOptions(const Options& opts, const QString& fallback, QString* error)
{
    const QString fleet = opts.value(QStringLiteral("--fleet"), fallback);
    if (const QString problem = topicLevelProblem(fleet); !problem.isEmpty()) {
        *error = QStringLiteral("the fleet ID \"%1\" cannot be part of a broker topic: %2%3")
                     .arg(fleet, problem,
                          opts.has(QStringLiteral("--fleet")) ? QString()
                                                              : QStringLiteral(" (give one with --fleet)"));
        return {};
    }
    return fleet;
}

} // namespace dotsign::cli
