/*
 * Registers the play subcommand, which simulates a controller card and records what it shows.
 * loadContent builds a SignContent from one of three sources: a download file given positionally,
 * a virtual card folder (--from-sim) or a card memory file (--from-card). It then applies the
 * size, colour and border overrides. play starts a Player at the default or given clock, and
 * record streams its pictures into an animated GIF or into a folder of numbered PNG files. The
 * fixed default clock makes repeated runs produce the same pictures.
 */
#include "cli/command.h"
#include "cli/options.h"
#include "project/regularfile.h"
#include "sim/cardcontent.h"
#include "sim/cardmemory.h"
#include "sim/exportdecode.h"
#include "sim/gifwriter.h"
#include "sim/player.h"
#include "sim/playerrender.h"

#include <QDir>
#include <QFile>
#include <cstdio>
#include <optional>

namespace dotsign::cli {

namespace {

// Used both as the default --clock and as the example in the --clock error message.
constexpr char kDefaultClock[] = "2026-12-11 08:00:00";

// What a virtual card plays from the memory file it keeps (the window's
// Project.virtualcard, a site agent's STATE/virtual-card). Read only: the
// card that owns the file may be running.
std::optional<SignContent> contentOfCardFile(const QString& path, const QString& cardClass, QString* error)
{
    // The class is matched case-insensitively: "b" is accepted and passed on as the character 'B'.
    const QString cls = cardClass.toUpper();
    if (cls != QLatin1String("A") && cls != QLatin1String("B") && cls != QLatin1String("C")) {
        *error = QStringLiteral("--class must be A, B or C");
        return std::nullopt;
    }
    const auto bytes = readCardMemoryBytes(path);
    if (!bytes) {
        *error = QStringLiteral("%1: no readable card memory").arg(path);
        return std::nullopt;
    }
    QString why;
    const auto memory = parseCardMemory(*bytes, &why);
    if (!memory) {
        *error = QStringLiteral("%1 is not a card memory: %2").arg(path, why);
        return std::nullopt;
    }
    return signContentFromMemory(*memory, cls.at(0).toLatin1(), 0, 0, 1);
}

// The content from a download file, a card folder or a card's memory file,
// with any size or colour overrides.
std::optional<SignContent> loadContent(Options& opts)
{
    // The sources are tried in the order --from-sim, --from-card, then the positional file, and
    // only the first one given is used.
    std::optional<SignContent> content;
    QString error;
    if (opts.has(QStringLiteral("--from-sim"))) {
        content = loadSignContent(opts.value(QStringLiteral("--from-sim")), &error);
    } else if (opts.has(QStringLiteral("--from-card"))) {
        content = contentOfCardFile(opts.value(QStringLiteral("--from-card")),
                                    opts.value(QStringLiteral("--class"), QStringLiteral("B")), &error);
    } else if (const auto file = readExportFile(opts.positional().first(), &error)) {
        // Issues found while decoding the download file are printed as errors or notes with their
        // byte offset, but only missing content stops the run.
        for (const ExportIssue& i : file->issues)
            std::fprintf(stderr, "dotsign-cli: %s at byte %lld: %s\n", i.error ? "error" : "note",
                         static_cast<long long>(i.offset), i.message.toUtf8().constData());
        content = file->content;
    }
    if (!content) {
        fail(error);
        return std::nullopt;
    }
    // Overrides replace what the source gave. An out-of-range value stores 0, or 1 for colours,
    // and the ok check below then ends the run with exit code 2.
    if (opts.has(QStringLiteral("--width")))
        content->screenWidth = opts.number(QStringLiteral("--width"), 8, 2040).value_or(0);
    if (opts.has(QStringLiteral("--height")))
        content->screenHeight = opts.number(QStringLiteral("--height"), 1, 255).value_or(0);
    if (opts.has(QStringLiteral("--colours")))
        content->colours = opts.number(QStringLiteral("--colours"), 1, 2).value_or(1);
    if (opts.has(QStringLiteral("--border")))
        content->border = true;
    if (!opts.ok()) {
        fail(opts.error(), 2);
        return std::nullopt;
    }
    return content;
}

// Records straight into the GIF file or the folder of PNG pictures, one
// picture at a time, so that long recordings need no memory to speak of.
QString record(Player& player, qint64 ms, int frameMs, int pitch, const QString& outPath, int* count)
{
    // A .gif suffix in any letter case selects a GIF file; any other path is treated as a folder
    // for PNG files.
    const bool gif = outPath.endsWith(QLatin1String(".gif"), Qt::CaseInsensitive);
    if (outPath.isEmpty())
        return QStringLiteral("--out names no file or folder");
    // Opening a FIFO for writing would wait for a reader forever.
    QString target;
    // For a GIF the path goes through resolveWriteTarget, and the file opened is the target it
    // returns.
    if (const Status st = gif ? resolveWriteTarget(outPath, &target) : Status::success(); !st)
        return st.message;
    QFile file(gif ? target : outPath);
    // The stream is tied to the file before the file is opened, and it is used only when gif is
    // set.
    GifStream stream(&file);
    if (gif && !file.open(QIODevice::WriteOnly))
        return QStringLiteral("cannot write %1: %2").arg(outPath, file.errorString());
    if (!gif && !QDir().mkpath(outPath))
        return QStringLiteral("cannot create %1").arg(outPath);
    QString error;
    *count = 0;
    // The sink counts every picture, failed or not, and returns false once any write has failed.
    const auto sink = [&](const GifFrame& frame) {
        if (gif) {
            if (!stream.add(frame))
                error = QStringLiteral("cannot write %1: %2").arg(outPath, file.errorString());
        } else {
            const QString path =
                QDir(outPath).filePath(QStringLiteral("frame_%1.png").arg(*count, 4, 10, QLatin1Char('0')));
            if (!frame.image.convertToFormat(QImage::Format_RGB32).save(path, "PNG"))
                error = QStringLiteral("cannot write %1").arg(path);
        }
        ++*count;
        return error.isEmpty();
    };
    // The GIF is finished only when recordPlayback succeeds; a failed finish sets the error.
    if (recordPlayback(player, ms, frameMs, pitch, gif, sink) && gif && !stream.finish())
        error = QStringLiteral("cannot write %1: %2").arg(outPath, file.errorString());
    return error;
}

int play(const QStringList& args)
{
    Options opts(args,
                 {QStringLiteral("--from-sim"), QStringLiteral("--from-card"), QStringLiteral("--class"),
                  QStringLiteral("--seconds"), QStringLiteral("--out"), QStringLiteral("--clock"),
                  QStringLiteral("--fps"), QStringLiteral("--pitch"), QStringLiteral("--width"),
                  QStringLiteral("--height"), QStringLiteral("--colours")},
                 {QStringLiteral("--border")});
    const bool fromSim = opts.has(QStringLiteral("--from-sim")) || opts.has(QStringLiteral("--from-card"));
    // With --from-sim or --from-card no positional file is allowed, otherwise exactly one is
    // needed; --out is always required.
    if (!opts.ok() || opts.positional().size() != (fromSim ? 0 : 1) || !opts.has(QStringLiteral("--out")))
        return fail(
            opts.ok() ? QStringLiteral(
                            "usage: dotsign-cli play FILE|--from-sim DIR|--from-card FILE --seconds N --out "
                            "anim.gif|frames/")
                      : opts.error(),
            2);
    const auto seconds = opts.number(QStringLiteral("--seconds"), 1, 3600);
    // The default of 20 fps gives one picture every 1000 / 20 = 50 ms. An out-of-range --fps
    // becomes 0, but the ok check below rejects it before the division.
    const int fps =
        opts.has(QStringLiteral("--fps")) ? opts.number(QStringLiteral("--fps"), 1, 100).value_or(0) : 20;
    const int pitch =
        opts.has(QStringLiteral("--pitch")) ? opts.number(QStringLiteral("--pitch"), 1, 32).value_or(0) : 4;
    const QString clockText = opts.value(QStringLiteral("--clock"), QString::fromLatin1(kDefaultClock));
    const QDateTime clock = QDateTime::fromString(clockText, QStringLiteral("yyyy-MM-dd HH:mm:ss"));
    // A missing or out-of-range --seconds also ends here with exit code 2.
    if (!opts.ok() || !seconds)
        return fail(opts.error(), 2);
    if (!clock.isValid())
        return fail(QStringLiteral("--clock must look like \"%1\"").arg(QLatin1String(kDefaultClock)), 2);
    const auto content = loadContent(opts);
    if (!content)
        return 1;
    Player player(*content, clock);
    // Problems the player finds in the content are printed to stderr but do not stop the
    // recording.
    for (const QString& problem : player.problems())
        std::fprintf(stderr, "dotsign-cli: %s\n", problem.toUtf8().constData());
    // The size is checked after the overrides, so --width and --height can supply a size the
    // source lacks.
    if (content->screenWidth <= 0 || content->screenHeight <= 0)
        return fail(QStringLiteral("the screen size is unknown: give --width and --height"));
    const QString outPath = opts.value(QStringLiteral("--out"));
    int frames = 0;
    // e.g. --seconds 10 at the default rate asks for 10000 ms of playback at 50 ms per picture.
    const QString error = record(player, *seconds * qint64(1000), 1000 / fps, pitch, outPath, &frames);
    if (!error.isEmpty())
        return fail(error);
    out(QStringLiteral("%1: %2 frames, %3 x %4 LEDs, %5 programs\n")
            .arg(outPath)
            .arg(frames)
            .arg(content->screenWidth)
            .arg(content->screenHeight)
            .arg(content->programs.size()));
    return 0;
}

} // namespace

static const CliCommand
    kPlay("play",
          "play FILE|--from-sim DIR|--from-card FILE [--class A|B|C] --seconds N --out anim.gif|frames/ "
          "[--clock \"2026-12-11 08:00:00\"]",
          "Plays what a controller card would show, from a USB-disk download file (zorva.kv), a virtual "
          "card's folder, or the memory file a virtual sign keeps (--from-card: the project's "
          "Project.virtualcard, or a site agent's STATE/virtual-card; --class as the sign list says, "
          "default B), and records it as an animated GIF (--out ending in .gif) or as numbered PNG "
          "pictures in a folder. The card's clock starts at --clock (default 2026-12-11 08:00:00), so the "
          "same input always gives the same pictures. --fps (default 20) sets the pictures per second, "
          "--pitch (default 4) the pixels per LED. When the file carries no screen settings the size is "
          "taken from the zones; --width, --height, --colours 1|2 and --border override it.",
          play);

} // namespace dotsign::cli
