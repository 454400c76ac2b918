/*
 * Implements the set-text command, which puts new text into one text zone of a loaded project and
 * saves it. setText checks the options, loads the project, resolves the program and zone, then
 * takes the text from --text or from a file read by readTextFile. The text is checked against what
 * GBK can encode before it is stored, so a refused text never reaches the project. The whole
 * project is then written back through SaveProject to the path it was loaded from.
 */
#include "cli/command.h"
#include "cli/options.h"
#include "cli/projectload.h"
#include "project/gbk.h"
#include "project/projectfile.h"
#include "project/regularfile.h"
#include "project/zonefiles.h"

#include <QStringDecoder>

namespace dotsign::cli {

// A text file from a script is UTF-8 on this system; one that is not valid
// UTF-8 is taken as GBK, the controller's own code page.
static std::optional<QString> readTextFile(const QString& path, QString* error)
{
    // The read is capped at kMaxZoneTextFileBytes; on any failure readRegularFile fills error and
    // the caller prints it.
    const std::optional<QByteArray> bytes = readRegularFile(path, kMaxZoneTextFileBytes, error);
    if (!bytes)
        return std::nullopt;
    QStringDecoder utf8(QStringDecoder::Utf8);
    QString text = utf8.decode(*bytes);
    // A single bad UTF-8 sequence anywhere sends the whole byte array to the GBK decoder, and the
    // partly decoded UTF-8 text is dropped.
    return utf8.hasError() ? fromGbk(*bytes) : text;
}

static int setText(const QStringList& args)
{
    Options opts(args,
                 {QStringLiteral("--program"), QStringLiteral("--zone"), QStringLiteral("--text"),
                  QStringLiteral("--file")},
                 {});
    // Exactly one of --text and --file is required: giving both or neither makes the two has()
    // results equal, which prints the usage with exit status 2.
    if (!opts.ok() || opts.positional().size() != 1 ||
        opts.has(QStringLiteral("--text")) == opts.has(QStringLiteral("--file")))
        return fail(opts.ok() ? QStringLiteral("usage: dotsign-cli set-text PROJECT.kvp --program N --zone Z "
                                               "(--text TEXT | --file FILE)")
                              : opts.error(),
                    2);
    ProjectDocument state;
    if (!loadProjectForCli(state, opts.positional().first()))
        return 1;
    const std::optional<ZoneChoice> chosen = zoneFromOptions(opts, state);
    if (!chosen)
        return 2;
    const auto [program, zone] = *chosen;
    ZoneRecord& z = state.zone(program, zone);
    // A zone number above the program's zoneCount is refused even though a record exists for it,
    // and so is a zone of any other type.
    if (zone > state.program(program).zoneCount || z.zoneType != ZoneText)
        return fail(QStringLiteral("program %1 has no text zone %2").arg(program).arg(zone));

    QString text = opts.value(QStringLiteral("--text"));
    if (opts.has(QStringLiteral("--file"))) {
        QString error;
        const auto read = readTextFile(opts.value(QStringLiteral("--file")), &error);
        if (!read)
            return fail(error);
        text = *read;
    }
    if (const QString outside = charactersOutsideGbk(text); !outside.isEmpty())
        return fail(QStringLiteral("the controller cannot show these characters: %1").arg(outside));
    z.zoneText = text;
    const Status saved = SaveProject(state, state.projectFilePath);
    return saved ? 0 : fail(saved.message);
}

static const CliCommand
    kSetText("set-text", "set-text PROJECT.kvp --program N --zone Z (--text TEXT | --file FILE)",
             "Replaces the text of a text zone and saves the project as the editor does (the "
             "zone's text file is rewritten). FILE is read as UTF-8, or as GBK when it is not "
             "valid UTF-8. Texts the controller cannot show are refused.",
             setText);

} // namespace dotsign::cli
