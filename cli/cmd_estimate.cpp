/*
 * Registers the estimate subcommand, which renders each program of a loaded project the way a
 * download does and prints how long sending it would take. renderPrograms calls a callback once
 * per program. The callback first hands the rendering to RenderWriteBack, then passes the
 * program's shape to estimateProgram at the chosen baud rate, adding to both a JSON array and a
 * text report. Output is JSON with --json and text otherwise. A program whose last zone has no
 * height ends the run with an error.
 */
#include "cli/command.h"
#include "cli/options.h"
#include "cli/projectload.h"
#include "download/download.h"
#include "download/sendtime.h"
#include "render/fonts.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

namespace dotsign::cli {

static int estimate(const QStringList& args)
{
    // --baud takes a value and --json is a bare flag; a parse error is reported instead of the
    // usage text.
    Options opts(args, {QStringLiteral("--baud")}, {QStringLiteral("--json")});
    if (!opts.ok() || opts.positional().size() != 1)
        return fail(opts.ok() ? QStringLiteral("usage: dotsign-cli estimate PROJECT.kvp [--baud N] [--json]")
                              : opts.error(),
                    2);
    installLedFontSubstitutions();
    ProjectDocument state;
    if (!loadProjectForCli(state, opts.positional().first()))
        return 1;
    // The project's own baud rate is the default; a --baud outside 300..921600 is a usage error
    // with exit code 2.
    int baud = state.screen.baudRate;
    if (opts.has(QStringLiteral("--baud"))) {
        const auto b = opts.number(QStringLiteral("--baud"), 300, 921600);
        if (!b)
            return fail(opts.error(), 2);
        baud = *b;
    }
    LedPlanes planes;
    QJsonArray programs;
    // The text report starts with the baud rate and the card model, and each program then adds one
    // line.
    QString text = QStringLiteral("%1 bit/s, %2\n").arg(baud).arg(state.screen.cardModel);
    qint64 totalMs = 0;
    // The zone pictures go into ExtFile/ as a download writes them.
    RenderWriteBack writeBack(state, {});
    int without = 0; // the first program whose last zone has height 0
    renderPrograms(state, planes, [&](const ProgramRendering& program) {
        writeBack.apply(program);
        const int n = program.content.number;
        if (program.fault && program.fault->kind == ProgramFault::LastZoneWithoutHeight) {
            // The program number is kept for the error below; since without starts at 0, any value
            // above 0 marks the fault.
            without = n;
            return false;
        }
        const ProgramShape& shape = program.content.stream.shape;
        const SendEstimate e = estimateProgram(shape, baud);
        // totalMs sums the per-program totals; e.g. programs of 1500 ms and 2600 ms give 4100 ms,
        // printed as about 4.1 s.
        totalMs += e.totalMs();
        programs.append(QJsonObject{{QStringLiteral("program"), n},
                                    {QStringLiteral("frames"), shape.frames},
                                    {QStringLiteral("dataBytes"), shape.streamBytes()},
                                    {QStringLiteral("blocks"), e.dataBlocks},
                                    {QStringLiteral("wireBytes"), e.wireBytes},
                                    {QStringLiteral("wireMs"), e.wireMs},
                                    {QStringLiteral("waitMs"), e.waitMs},
                                    {QStringLiteral("totalMs"), e.totalMs()}});
        text +=
            QStringLiteral("节目%1: %2 frames, %3 data bytes, %4 blocks, %5 bytes on the wire, about %6 s\n")
                .arg(n)
                .arg(shape.frames)
                .arg(shape.streamBytes())
                .arg(e.dataBlocks)
                .arg(e.wireBytes)
                .arg(e.totalMs() / 1000.0, 0, 'f', 1);
        return true;
    });
    // Nothing is printed when a program has this fault, not even the programs estimated before it.
    if (without > 0)
        return fail(QStringLiteral("program %1: its last zone has height 0 and cannot be sent").arg(without));
    if (opts.has(QStringLiteral("--json")))
        out(QString::fromUtf8(QJsonDocument(QJsonObject{{QStringLiteral("baudRate"), baud},
                                                        {QStringLiteral("programs"), programs},
                                                        {QStringLiteral("totalMs"), totalMs}})
                                  .toJson(QJsonDocument::Indented)));
    else
        out(text + QStringLiteral("total: about %1 s\n").arg(totalMs / 1000.0, 0, 'f', 1));
    return 0;
}

static const CliCommand
    kEstimate("estimate", "estimate PROJECT.kvp [--baud N] [--json]",
              "Renders every program as the download does and prints, per program, the data "
              "bytes, the data blocks and the expected send time at the project's speed (or "
              "N bit/s): the bytes on the wire plus the reply wait of every frame.",
              estimate);

} // namespace dotsign::cli
