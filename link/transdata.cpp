/*
 * Downloads a project's programs to the card over an Exchange. For each program it clears the LED
 * planes, renders every zone into them and works out the program's shape. It then sends the
 * program index and streams the plane bytes in 512-byte blocks built in the link's frame buffer.
 * It finishes with an end frame whose bytes 8 and 9 hold the program and a final block count. A
 * broken line stops the whole download with one operator message and a logged reason; a missing
 * end acknowledgement is only noted.
 */
#include "link/transdata.h"

#include "link/downloadframes.h"
#include "link/frames.h"
#include "link/senders.h"
#include "project/zonefiles.h"
#include "render/zonerender.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QLoggingCategory>

namespace dotsign {

Q_DECLARE_LOGGING_CATEGORY(lcDownload)
Q_LOGGING_CATEGORY(lcDownload, "dotsign.download")

std::optional<ProgramShape> programShape(const ProjectState& state, int n)
{
    const ProgramRecord& p = state.program(n);
    // The frame count is measured on the last zone in use; a zone count of 0 is treated as 1.
    const int last = std::clamp(p.zoneCount, 1, kZoneSlots);
    const ZoneRecord& z = p.zone(last);
    if (z.zoneHeight <= 0)
        return std::nullopt;
    ProgramShape shape;
    shape.program = n;
    const int screenHeight = std::max(0, state.hw.screenHeight);
    // A ceiling division: an info height of 40 with a zone height of 16 gives (40 + 15) / 16 = 3
    // frames.
    shape.frames = std::max(0, (z.zoneInfoHeight + z.zoneHeight - 1) / z.zoneHeight);
    // The planes hold 6144 rows; a zone height read from a damaged file must
    // not make the download stream rows that do not exist.
    if (screenHeight > 0)
        shape.frames = std::min(shape.frames, LedPlanes::kUsedRows / screenHeight);
    shape.rows = screenHeight * shape.frames;
    // Whole bytes only: a width of 100 gives 12 bytes per row, and the last 4 columns are not
    // sent.
    shape.bytesPerRow = std::clamp(state.hw.screenWidth / 8, 0, LedPlanes::kUsedColumns / 8);
    // Follows the current program record's colour type, not program n's.
    shape.colours = state.cur().colourType == 0 ? 1 : 2;
    return shape;
}

void renderProgram(ProjectState& state, LedPlanes& planes, int n,
                   const std::function<void(const Status&)>& note, bool saveBitmaps)
{
    const int zones = std::clamp(state.program(n).zoneCount, 0, kZoneSlots);
    for (int slot = 1; slot <= zones; ++slot) {
        state.currentProgram = n;
        state.currentZone = slot;
        ZonePlanesResult r = renderZoneToPlanes(state, planes, n, slot, saveBitmaps);
        if (note && !r.ok)
            note(r);
        // A bitmap that could not be saved left the zone out of the planes.
        if (!r.ok && !r.rendered && saveBitmaps)
            r = renderZoneToPlanes(state, planes, n, slot, false);
        if (note && !r.note.isEmpty())
            note(Status::failure(r.note, r.noteCaption));
    }
}

bool prepareBitmapFolder(const ProjectState& state, const std::function<void(const Status&)>& note)
{
    if (state.projectFilePath.isEmpty())
        return true; // no project folder: nothing is saved anyway
    // A missing folder is made by the first bitmap saved.
    const QString dir = extFileFolder(state);
    const QFileInfo info(dir.chopped(1));
    Status folder;
    if (info.exists() && !info.isDir())
        folder = ensureExtFileFolder(state);
    else if (info.isDir() && !info.isWritable())
        folder = Status::failure(QCoreApplication::translate("FileAccess", "无法写入文件夹 %1。")
                                     .arg(QDir::toNativeSeparators(dir)));
    if (!folder && note)
        note(folder);
    // The result decides whether bitmaps are saved; a folder failure goes to note and the download
    // continues without bitmaps.
    return folder.ok;
}

StreamResult streamProgram(const LedPlanes& planes, const ProgramShape& shape, FrameBuffer& buffer,
                           const std::function<Status(int block)>& sendBlock,
                           const std::function<void(qint64 done, qint64 total)>& rowDone)
{
    StreamResult result;
    const qint64 total = shape.streamBytes();
    qint64 done = 0;
    int d = 0;
    // Each byte lands at offset 10 + d. The 512th byte (d == 511) completes a block: bytes 8 and 9
    // get the program and the next block number, the block is sent and d restarts at 0. A failed
    // send stops the stream.
    auto put = [&](uint8_t byte) -> bool {
        buffer.set(10 + d, byte);
        if (d < 511) {
            ++d;
            return true;
        }
        buffer.set(8, static_cast<uint8_t>(shape.program));
        buffer.set(9, static_cast<uint8_t>(++result.lastBlock));
        result.status = sendBlock(result.lastBlock);
        d = 0;
        return result.status.ok;
    };
    // Each row sends its red bytes, then its green bytes when there are two colours.
    for (int r = 0; r < shape.rows; ++r) {
        for (int c = 0; c < shape.bytesPerRow; ++c)
            if (!put(planes.redByte(r, c)))
                return result;
        if (shape.colours == 2)
            for (int c = 0; c < shape.bytesPerRow; ++c)
                if (!put(planes.greenByte(r, c)))
                    return result;
        done += qint64(shape.bytesPerRow) * shape.colours;
        if (rowDone)
            rowDone(done, total);
    }
    // A partly filled last block is padded with zeros; 32 rows of 8 bytes in two colours fill
    // exactly one block and leave nothing to pad.
    if (d > 0) {
        for (int i = d; i < 512; ++i)
            buffer.set(10 + i, 0);
        buffer.set(8, static_cast<uint8_t>(shape.program));
        buffer.set(9, static_cast<uint8_t>(++result.lastBlock));
        result.status = sendBlock(result.lastBlock);
    }
    return result;
}

void setFinalCount(FrameBuffer& buffer, int program, int lastBlock)
{
    buffer.set(8, static_cast<uint8_t>(program));
    buffer.set(9, static_cast<uint8_t>(finalBlockCount(lastBlock)));
}

namespace {

Status sendFailed(const QString& why)
{
    qCWarning(lcDownload).noquote() << "download stopped:" << why;
    return Status::failure(sendFailedMessage());
}

} // namespace

Status transdata(Exchange& ex, LedPlanes& planes, const DownloadObserver& observer)
{
    ProjectState& state = ex.state();
    const int programs = std::clamp(state.cur().programCount, 0, kMaxPrograms);
    const bool saveBitmaps = prepareBitmapFolder(state, observer.note);
    for (int k = 0; k < programs; ++k) {
        const int n = k + 1;
        planes.Clear();
        renderProgram(state, planes, n, observer.note, saveBitmaps);
        const auto shape = programShape(state, n);
        if (!shape)
            return sendFailed(QStringLiteral("program %1: its last zone has height 0").arg(n));

        const ExchangeResult index = SendProgramIndex(ex, k);
        if (index.portFailed)
            return sendFailed(index.reason);
        if (observer.programStarted)
            observer.programStarted(n, shape->streamBytes());

        // Keeps the reason from the latest data send, so a stop reports why the line broke.
        QString failure;
        const StreamResult stream = streamProgram(
            planes, *shape, ex.link().frameBuffer,
            [&](int block) {
                const ExchangeResult r = SendProgramData(ex, block);
                failure = r.reason;
                return r.portFailed ? Status::failure(r.reason) : Status::success();
            },
            observer.progress);
        if (!stream.status)
            return sendFailed(failure);

        setFinalCount(ex.link().frameBuffer, n, stream.lastBlock);
        // The last data block's acknowledgement may still be on its way.
        ex.WaitForReply(kProgramIndexWait);
        const ExchangeResult end = SendProgramEnd(ex);
        if (end.portFailed)
            return sendFailed(end.reason);
        if (!end.acknowledged && observer.note)
            observer.note(end.status(true));
    }
    return Status::success();
}

} // namespace dotsign
