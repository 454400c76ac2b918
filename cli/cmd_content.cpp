// dotsign-cli content: a project's rendering in its binary form
// (download/contentformat.h), written to a file, read back, and sent to a sign.
#include "cli/command.h"
#include "cli/options.h"
#include "cli/projectload.h"
#include "cli/signscli.h"
#include "download/contentformat.h"
#include "download/download.h"
#include "project/atomicfile.h"
#include "render/fonts.h"

#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

namespace dotsign::cli {

namespace {

// There are three forms: writing content from a project, showing a content file, and sending a
// content file.
QString usage()
{
    return QStringLiteral("usage: dotsign-cli content PROJECT.kvp --out FILE\n"
                          "       dotsign-cli content FILE [--json]\n"
                          "       dotsign-cli content FILE --port LINK [--class A|B|C] [--address N] [--baud "
                          "B] --yes [--json]");
}

// Renders the project (its folder is left as it is) and writes the content.
int writeContent(const QString& project, const QString& path)
{
    // Font substitutions are installed before the project is loaded and rendered.
    installLedFontSubstitutions();
    ProjectDocument state;
    if (!loadProjectForCli(state, project))
        return 1;
    LedPlanes planes;
    // Each problem renderScreen reports is printed, but the exit code stays 0 as long as the file
    // is written.
    const ScreenRendering rendering = renderScreen(state, planes, [](const Status& s) { fail(s.message); });
    if (const Status saved = writeFileAtomically(path, encodeContent(rendering.content)); !saved)
        return fail(saved.message);
    // The digest is printed before the path, so the first word of the output can be compared with
    // a later content FILE listing.
    out(QStringLiteral("%1 %2\n").arg(QString::fromLatin1(rendering.content.digest()),
                                      QDir::toNativeSeparators(path)));
    return 0;
}

// The content in `path`, or nothing with the reason printed.
std::optional<ScreenContent> readContent(const QString& path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        fail(QStringLiteral("cannot read %1: %2").arg(path, file.errorString()));
        return std::nullopt;
    }
    // Nothing larger than any content is read into memory.
    const QByteArray bytes = file.read(contentformat::kMostLength + 1);
    QString error;
    auto content = decodeContent(bytes, &error);
    // The reason is printed with the path in front, and the empty optional goes back to the
    // caller.
    if (!content)
        fail(QStringLiteral("%1: %2").arg(path, error));
    return content;
}

// The two kinds that carry detail text share one format; an empty result means there is no stop
// line.
QString faultText(const ProgramFault& fault)
{
    switch (fault.kind) {
    case ProgramFault::LastZoneWithoutHeight:
        return QStringLiteral("program %1: its last zone has height 0").arg(fault.program);
    case ProgramFault::UnreadableSchedule:
    case ProgramFault::ScreenWithoutSize:
        return QStringLiteral("program %1: %2").arg(fault.program).arg(fault.detail);
    }
    // Reached only for a kind value outside the listed cases.
    return QString();
}

int showContent(const QString& path, bool json)
{
    const auto content = readContent(path);
    if (!content)
        return 1;
    QJsonArray programs;
    // The text and the JSON programs are filled in the same loop, so both list the same programs
    // in the same order.
    QString text = QStringLiteral("digest %1\nscreen programs %2, first word %3\n")
                       .arg(QString::fromLatin1(content->digest()))
                       .arg(content->programCount)
                       .arg(content->firstWord);
    for (const ProgramContent& p : content->programs) {
        const ProgramShape& s = p.stream.shape;
        programs.append(QJsonObject{{QStringLiteral("program"), p.number},
                                    {QStringLiteral("frames"), s.frames},
                                    {QStringLiteral("rows"), s.rows},
                                    {QStringLiteral("bytesPerRow"), s.bytesPerRow},
                                    {QStringLiteral("colours"), s.colours},
                                    {QStringLiteral("dataBytes"), s.streamBytes()}});
        text += QStringLiteral("program %1: %2 frames, %3 rows of %4 bytes, %5 colour(s), %6 data bytes\n")
                    .arg(p.number)
                    .arg(s.frames)
                    .arg(s.rows)
                    .arg(s.bytesPerRow)
                    .arg(s.colours)
                    .arg(s.streamBytes());
    }
    // Without a fault, the JSON "stops" field is an empty string rather than missing.
    const QString stop = content->fault ? faultText(*content->fault) : QString();
    if (!stop.isEmpty())
        text += QStringLiteral("sending stops: %1\n").arg(stop);
    if (json)
        out(QString::fromUtf8(
            QJsonDocument(QJsonObject{{QStringLiteral("digest"), QString::fromLatin1(content->digest())},
                                      {QStringLiteral("programCount"), content->programCount},
                                      {QStringLiteral("programs"), programs},
                                      {QStringLiteral("stops"), stop}})
                .toJson(QJsonDocument::Indented)));
    else
        out(text);
    return 0;
}

// Sends the content to one sign, as `send --to` sends a project to a sign of its list.
int sendContentFile(const QString& path, Options& opts)
{
    // A single sign is built from the options alone, with no sign list file.
    Sign sign;
    sign.name = QStringLiteral("sign");
    sign.link = opts.value(QStringLiteral("--port"));
    const QString cardClass = opts.value(QStringLiteral("--class"), QStringLiteral("B"));
    // The value must be exactly one letter: "" fails the size test, and "AB" or "D" fail the
    // letter test.
    if (cardClass.size() != 1 || !QStringLiteral("ABC").contains(cardClass))
        return fail(QStringLiteral("--class takes A, B or C"), 2);
    sign.cardClass = cardClass.at(0).toLatin1();
    // The defaults are address 1 and 9600 bit/s; a given value outside 1–128 or 300–921600 leaves
    // the optional empty, and opts.error then holds the reason.
    const auto address = opts.has(QStringLiteral("--address"))
                             ? opts.number(QStringLiteral("--address"), 1, 128)
                             : std::optional<int>(1);
    const auto baud = opts.has(QStringLiteral("--baud")) ? opts.number(QStringLiteral("--baud"), 300, 921600)
                                                         : std::optional<int>(9600);
    if (!address || !baud)
        return fail(opts.error(), 2);
    sign.address = *address;
    sign.baudRate = *baud;
    // --yes is checked after the options are validated, so a bad option exits 2 even without
    // --yes, and the file is read only once sending is confirmed.
    if (!opts.has(QStringLiteral("--yes")))
        return fail(QStringLiteral("nothing sent (pass --yes)"));
    auto content = readContent(path);
    if (!content)
        return 1;
    const QList<Sign> signs{sign};
    // The content is moved into a shared const object for sendToSigns; the one outcome is printed
    // as text or JSON.
    const QList<SignOutcome> outcomes =
        sendToSigns(std::make_shared<const ScreenContent>(std::move(*content)), signs);
    return printOutcomes(signs, outcomes, opts.has(QStringLiteral("--json")));
}

int content(const QStringList& args)
{
    Options opts(args,
                 {QStringLiteral("--out"), QStringLiteral("--port"), QStringLiteral("--class"),
                  QStringLiteral("--address"), QStringLiteral("--baud")},
                 {QStringLiteral("--json"), QStringLiteral("--yes")});
    if (!opts.ok() || opts.positional().size() != 1)
        return fail(opts.ok() ? usage() : opts.error(), 2);
    const QString path = opts.positional().first();
    // The mode is chosen in order: --out, then --port, then show. For example, "content FILE
    // --yes" without --port, or --out with --json, is a usage error that exits 2.
    const bool sending = opts.has(QStringLiteral("--port"));
    const bool signOptions = opts.has(QStringLiteral("--class")) || opts.has(QStringLiteral("--address")) ||
                             opts.has(QStringLiteral("--baud")) || opts.has(QStringLiteral("--yes"));
    if (opts.has(QStringLiteral("--out"))) {
        if (sending || signOptions || opts.has(QStringLiteral("--json")))
            return fail(usage(), 2);
        return writeContent(path, opts.value(QStringLiteral("--out")));
    }
    if (sending)
        return sendContentFile(path, opts);
    if (signOptions)
        return fail(usage(), 2);
    return showContent(path, opts.has(QStringLiteral("--json")));
}

} // namespace

static const CliCommand kContent(
    "content",
    "content PROJECT.kvp --out FILE | content FILE [--json] | content FILE --port LINK [--class A|B|C] "
    "[--address N] [--baud B] --yes [--json]",
    "With --out, renders every program of the project as a download does and writes the "
    "rendering in its binary form (docs/content-format.md) to FILE, then prints its digest; "
    "the project folder is left as it is. With a content FILE alone, checks it (its layout "
    "and its digest) and prints what it holds: exit 1 when it is refused, with the reason. "
    "With --port (a device, tcp://HOST:PORT or rfc2217://HOST:PORT), sends it to the card "
    "there, of class B, address 1 and 9600 bit/s unless told otherwise, exactly as a "
    "download of the project it was made from; one result line follows.",
    content);

} // namespace dotsign::cli
