/*
 * Runs the dotsign-cli tool: each command registers itself by constructing a CliCommand, which
 * stores its synopsis, help text and run function in a map keyed by name, and main dispatches the
 * first argument to one of them. Before dispatch, main prepares the environment for an offscreen
 * Qt GUI application and answers --help and --version. It also checks the GBK converter before any
 * command runs. Exit code 2 marks a usage fault such as no arguments or an unknown command, 1 a
 * missing converter, and otherwise the command's own result is returned. The fail and out helpers
 * give every command the same stderr prefix and flushed stdout.
 */
#include "cli/command.h"
#include "project/gbk.h"

#include <QDir>
#include <QFile>
#include <QGuiApplication>
#include <QTextStream>
#include <cstdio>
#include <map>
#include <unistd.h>

namespace dotsign::cli {

// One registered command: its synopsis line for the usage list, its longer help, and the function
// that runs it.
struct Entry
{
    QString synopsis;
    QString help;
    CommandFn run;
};

// A function-local static, so CliCommand objects constructed during static initialisation in other
// files always find the map built, whatever the order of initialisation; std::map keeps the usage
// list sorted by name.
static std::map<QString, Entry>& registry()
{
    static std::map<QString, Entry> commands;
    return commands;
}

// Assigning through operator[] means a second registration under the same name replaces the first.
CliCommand::CliCommand(const char* name, const char* synopsis, const char* help, CommandFn run)
{
    registry()[QString::fromUtf8(name)] =
        Entry{QString::fromUtf8(synopsis), QString::fromUtf8(help), std::move(run)};
}

// Returning the code lets a caller write "return fail(...)" and exit with it in one step.
int fail(const QString& message, int code)
{
    std::fprintf(stderr, "dotsign-cli: %s\n", message.toUtf8().constData());
    return code;
}

void out(const QString& text)
{
    const QByteArray bytes = text.toUtf8();
    // Writes the UTF-8 bytes as they are, with no printf formatting, so a % in the text is printed
    // literally; the flush puts it out at once.
    std::fwrite(bytes.constData(), 1, static_cast<size_t>(bytes.size()), stdout);
    std::fflush(stdout);
}

static void usage(FILE* to)
{
    QString text = QStringLiteral("Usage: dotsign-cli COMMAND [ARGS...]\n\nCommands:\n");
    for (const auto& [name, entry] : registry())
        text += QStringLiteral("  %1\n").arg(entry.synopsis);
    text += QStringLiteral("\n'dotsign-cli COMMAND --help' describes one command.\n");
    const QByteArray bytes = text.toUtf8();
    std::fwrite(bytes.constData(), 1, static_cast<size_t>(bytes.size()), to);
}

} // namespace dotsign::cli

int main(int argc, char** argv)
{
    using namespace dotsign::cli;
    // Rendering needs fonts and images, not a screen.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    // Qt warns on every start when the session has no runtime folder (cron, ssh).
    if (qEnvironmentVariableIsEmpty("XDG_RUNTIME_DIR")) {
        // The folder name carries the user id, so users who share the temp directory get separate
        // folders.
        const QByteArray runtime =
            QDir::tempPath().toLocal8Bit() + "/dotsign-runtime-" + QByteArray::number(getuid());
        QDir().mkpath(QString::fromLocal8Bit(runtime));
        // Owner-only read, write and search permissions.
        QFile::setPermissions(QString::fromLocal8Bit(runtime),
                              QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
        qputenv("XDG_RUNTIME_DIR", runtime);
    }
    // Constructed only after the environment variables are set, because Qt reads them when the
    // application is created.
    QGuiApplication app(argc, argv);
    QGuiApplication::setApplicationName(QStringLiteral("dotsign-cli"));
    QGuiApplication::setApplicationVersion(QStringLiteral(DOTSIGN_VERSION));

    // Drops the program name, so args holds the command and its arguments.
    QStringList args = QCoreApplication::arguments().mid(1);
    if (args.isEmpty() || args.first() == QLatin1String("--help") || args.first() == QLatin1String("-h")) {
        // With no arguments the usage is treated as an error and goes to stderr with exit 2; an
        // explicit --help prints it to stdout and exits 0.
        usage(args.isEmpty() ? stderr : stdout);
        return args.isEmpty() ? 2 : 0;
    }
    if (args.first() == QLatin1String("--version")) {
        out(QStringLiteral("dotsign-cli %1\n").arg(QStringLiteral(DOTSIGN_VERSION)));
        return 0;
    }
    // The command name is taken off the list, so the run function receives only its own arguments.
    const QString name = args.takeFirst();
    const auto it = registry().find(name);
    if (it == registry().end())
        return fail(QStringLiteral("unknown command '%1' (see dotsign-cli --help)").arg(name), 2);
    // A --help or -h anywhere after the command name shows that command's help instead of running
    // it.
    if (args.contains(QLatin1String("--help")) || args.contains(QLatin1String("-h"))) {
        out(QStringLiteral("Usage: dotsign-cli %1\n\n%2\n").arg(it->second.synopsis, it->second.help));
        return 0;
    }
    // Every command reads or writes GBK text; without the converter a save
    // would write every text file empty.
    if (const dotsign::Status codec = dotsign::checkGbkConverter(); !codec)
        return fail(codec.message, 1);
    return it->second.run(args);
}
