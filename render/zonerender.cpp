/*
 * Renders one sign zone of a program into a bitmap by its type (text, clock or document), for the
 * preview or for the download, and writes the values the renderer works out back into the zone
 * record it is given. renderZoneToPlanes is the download's path through it: downloadSkipsZone
 * decides whether to go on, renderZone draws the zone, saveZoneBitmap may store the result as a
 * BMP, and copyZoneRenderToPlanes puts it into the LedPlanes. Each overload that takes a program
 * and a slot checks them with validZone and then works on the document's own record from
 * state.zone.
 */
#include "render/zonerender.h"

#include "project/atomicfile.h"
#include "project/databinding.h"
#include "project/zonefiles.h"
#include "render/clockrender.h"
#include "render/documentzone.h"
#include "render/fonts.h"
#include "render/textrender.h"

#include <QBuffer>
#include <QCoreApplication>
#include <QFileInfo>
#include <QImageWriter>
#include <QPainter>

namespace dotsign {

namespace {

// Programs and slots count from 1, so program 0 or slot kZoneSlots + 1 fails, and each overload
// checks this before it calls state.zone.
bool validZone(int program, int slot)
{
    return program >= 1 && program <= kProgramSlots && slot >= 1 && slot <= kZoneSlots;
}

Status invalidZone(int program, int slot)
{
    return Status::failure(
        QCoreApplication::translate("ZoneRender", "节目 %1 没有分区 %2。").arg(program).arg(slot));
}

// An empty page of the zone's size; a size read from a damaged file is held
// to what the planes can show (1472 columns, 6144 rows), never gigabytes.
QImage blackPage(int width, int height)
{
    // A zero or negative size gives a null image, so callers that measure it report a preview of 0
    // by 0.
    if (width <= 0 || height <= 0)
        return QImage();
    // Example: a record claiming 5000 by 100 gives a 1472 by 100 page.
    QImage image(std::min(width, int(LedPlanes::kUsedColumns)), std::min(height, int(LedPlanes::kUsedRows)),
                 QImage::Format_RGB32);
    image.fill(Qt::black);
    return image;
}

bool isKnownZoneType(int type)
{
    return type == ZoneText || type == ZoneClock || type == ZoneDocument;
}

bool documentExists(const ProjectDocument& state, const ZoneRecord& zone)
{
    const QString path = resolveZoneFile(state, zone.zoneFile);
    return !path.isEmpty() && QFileInfo(path).isFile();
}

// True means the download leaves the zone out and renderZoneToPlanes returns an empty result with
// rendered false. The empty-file test comes first, so a zone without a file never reaches the
// folder lookup in documentExists.
bool downloadSkipsZone(const ProjectDocument& state, const ZoneRecord& zone)
{
    // A zone that was never given content has nothing to send, nor has a
    // document zone whose document is gone.
    if (fileNamePart(zone.zoneFile).isEmpty())
        return true;
    if (zone.zoneType == ZoneDocument && !documentExists(state, zone))
        return true;
    return !isKnownZoneType(zone.zoneType);
}

void renderText(const ProjectDocument& state, const ZoneRecord& zone, ZoneRender& out, ZoneRecord& record)
{
    // input.text stays empty unless the zone's file is a .txt, so other text zones render no data
    // text.
    TextInput input;
    // A zone fed by a data file shows the data as it is now.
    if (fileNamePart(zone.zoneFile).endsWith(QLatin1String(".txt")))
        input.text = shownZoneText(state, zone);
    // A font position from another machine's list falls back to 宋体.
    input.fontName = ledFontFamilies().value(zone.zoneFont, kSongFont);
    input.sizeText = ledSizeTexts().value(zone.zoneFontSize);
    input.colour = textColourForZone(zone.zoneColour);
    // For text zones a positive clockYearFormat selects the couplet layout.
    input.couplet = zone.clockYearFormat > 0;

    TextRender text = renderTextZone(zone, input);
    // The heights are copied only after renderTextZone has returned, so the renderer reads the
    // record's old values even when `zone` and `record` are the same object, as renderZone passes
    // them.
    record.zoneInfoHeight = text.zoneInfoHeight;
    record.zoneHeight = text.zoneHeight;
    out.image = std::move(text.image);
    out.stripImage = std::move(text.stripImage);
    out.stripMode = text.stripMode;
    out.previewWidth = text.previewWidth;
    out.previewHeight = text.previewHeight;
    out.replacedCharacters = text.replacedCharacters;
    out.truncated = text.truncated;
}

void renderDocument(const ProjectDocument& state, ZoneRecord& zone, RenderMode mode, ZoneRender& out)
{
    const bool preview = mode == RenderMode::Preview;
    // The preview shows documents in pages of at least 16 rows, and the zone keeps that height.
    if (preview && zone.zoneHeight < 16 && documentExists(state, zone))
        zone.zoneHeight = 16;
    DocumentRender doc =
        paintZoneDocument(state, zone, preview ? DocumentPurpose::Preview : DocumentPurpose::Download);
    // The status is passed on even when an image came back, so a read problem can still become a
    // note for the operator.
    out.status = doc.status;
    out.image = std::move(doc.image);
    // A document that could not be read renders as the empty page it leaves.
    if (out.image.isNull())
        out.image = blackPage(zone.zoneWidth, zone.zoneHeight);
}

} // namespace

QStringList weekdayNamesSundayFirst()
{
    return {QStringLiteral("星期日"), QStringLiteral("星期一"), QStringLiteral("星期二"),
            QStringLiteral("星期三"), QStringLiteral("星期四"), QStringLiteral("星期五"),
            QStringLiteral("星期六")};
}

ZoneRender renderZone(const ProjectDocument& state, ZoneRecord& zone, int program, int slot, RenderMode mode)
{
    ZoneRender out;
    // In the preview a zone without content is one black page whatever its type. In the download
    // mode such a zone goes on to the switch below.
    if (mode == RenderMode::Preview && fileNamePart(zone.zoneFile).isEmpty()) {
        out.image = blackPage(zone.zoneWidth, zone.zoneHeight);
    } else {
        switch (zone.zoneType) {
        case ZoneClock:
            out.image = renderClockImage(zone, mode == RenderMode::Preview ? ClockPreview : ClockDownload,
                                         weekdayNamesSundayFirst());
            // The clock's file name becomes its bitmap path, so after one render the zone has a
            // file name and downloadSkipsZone no longer skips it for lacking one.
            zone.zoneFile = zoneBitmapFilePath(state, program, slot);
            // A clock is always one page; the copy into the planes would say the same.
            if (!out.image.isNull())
                zone.zoneInfoHeight = zone.zoneHeight;
            break;
        case ZoneDocument:
            renderDocument(state, zone, mode, out);
            break;
        case ZoneText:
            // Returns early because renderText has already set previewWidth and previewHeight from
            // the text renderer, and these can differ from the image size in strip mode; the lines
            // below would overwrite them.
            renderText(state, zone, out, zone);
            return out;
        default:
            // A type a damaged or hand-edited file gave the zone: the download
            // renders nothing for it, and the preview shows it dark.
            if (mode == RenderMode::Preview)
                out.image = blackPage(zone.zoneWidth, zone.zoneHeight);
            break;
        }
    }
    // For clock, document and unknown-type zones the preview size is the image size, 0 by 0 when
    // the image is null.
    out.previewWidth = out.image.width();
    out.previewHeight = out.image.height();
    return out;
}

ZoneRender renderZone(ProjectDocument& state, int program, int slot, RenderMode mode)
{
    if (!validZone(program, slot)) {
        ZoneRender out;
        // An out-of-range zone comes back with a failed status and a null image, and the document
        // is left as it was.
        out.status = invalidZone(program, slot);
        return out;
    }
    return renderZone(state, state.zone(program, slot), program, slot, mode);
}

Status saveZoneBitmap(const ProjectDocument& state, int program, int slot, const QImage& image)
{
    // A null image, such as an unknown-type zone rendered for the download, writes nothing and
    // still counts as success.
    if (image.isNull())
        return Status::success();
    if (Status made = ensureExtFileFolder(state); !made)
        return made;
    // The BMP is encoded into memory first, so a failed encode leaves the file on disk as it was.
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    QImageWriter writer(&buffer, "BMP");
    const QString path = zoneBitmapFilePath(state, program, slot);
    // The image is converted to Format_RGB888 (24 bits, no alpha) before it is encoded.
    if (!writer.write(image.convertToFormat(QImage::Format_RGB888)))
        return Status::failure(QCoreApplication::translate("FileAccess", "无法写入文件 %1。").arg(path));
    return writeFileAtomically(path, bytes);
}

void drawPageMarks(ZoneRender& render, const ZoneRecord& zone)
{
    if (zone.zoneHeight <= 0 || render.image.isNull())
        return;
    const QColor blue(0, 0, 255);
    // Integer division counts only whole pages: a 40-row image in a 16-row zone gives 2 pages,
    // lines at y = 15 and 31, and the last 8 rows get no mark.
    const int pages = render.image.height() / zone.zoneHeight;
    {
        QPainter p(&render.image);
        p.setPen(blue);
        for (int k = 1; k <= pages; ++k)
            p.drawLine(0, k * zone.zoneHeight - 1, render.image.width() - 1, k * zone.zoneHeight - 1);
    }
    if (render.stripMode && !render.stripImage.isNull() && zone.zoneWidth > 0) {
        QPainter p(&render.stripImage);
        p.setPen(blue);
        for (int k = 1; k <= pages; ++k)
            p.drawLine(k * zone.zoneWidth - 1, 0, k * zone.zoneWidth - 1, render.stripImage.height() - 1);
    }
}

ZonePlanesResult copyZoneRenderToPlanes(const ProjectDocument& state, ZoneRecord& zone, LedPlanes& planes,
                                        const ZoneRender& render)
{
    ZonePlanesResult result;
    const bool document = zone.zoneType == ZoneDocument;
    const bool report = zone.zoneType == ZoneClock || document;
    // Documents may fill only kDocumentRows of the planes, while other zones may use kUsedRows;
    // only clock and document zones ask for an overflow report.
    const int rowLimit = document ? LedPlanes::kDocumentRows : LedPlanes::kUsedRows;
    const CopyResult copy =
        CopyZoneToPlanes(planes, render.image, zone, state.hw.screenWidth, state.hw.screenHeight,
                         state.hw.colourThreshold, rowLimit, report);
    // The result is marked rendered and keeps its success status even when the render or the copy
    // has something to say; those problems go into the note and do not stop the download.
    result.rendered = true;
    result.bitmap = render.image;
    if (!render.status) {
        result.note = render.status.message;
        result.noteCaption = render.status.caption;
    }
    // When the render and the copy both have a message, the copy's message replaces the render's.
    if (!copy.message.isEmpty()) {
        result.note = copy.message;
        result.noteCaption = copy.caption;
    }
    return result;
}

ZonePlanesResult copyZoneRenderToPlanes(ProjectDocument& state, LedPlanes& planes, int program, int slot,
                                        const ZoneRender& render)
{
    if (!validZone(program, slot)) {
        ZonePlanesResult result;
        // Assigning through the Status base sets the failure and leaves the other fields at their
        // defaults.
        static_cast<Status&>(result) = invalidZone(program, slot);
        return result;
    }
    return copyZoneRenderToPlanes(state, state.zone(program, slot), planes, render);
}

ZonePlanesResult renderZoneToPlanes(const ProjectDocument& state, ZoneRecord& zone, LedPlanes& planes,
                                    int program, int slot)
{
    // A skipped zone gives a default result: success, rendered false and a null bitmap.
    if (downloadSkipsZone(state, zone))
        return ZonePlanesResult();
    const ZoneRender render = renderZone(state, zone, program, slot, RenderMode::Download);
    return copyZoneRenderToPlanes(state, zone, planes, render);
}

ZonePlanesResult renderZoneToPlanes(ProjectDocument& state, LedPlanes& planes, int program, int slot,
                                    bool saveBitmap)
{
    ZonePlanesResult result;
    if (!validZone(program, slot)) {
        static_cast<Status&>(result) = invalidZone(program, slot);
        return result;
    }
    // A reference into the document, so the fields the renderer updates land in the project
    // itself.
    ZoneRecord& zone = state.zone(program, slot);
    if (downloadSkipsZone(state, zone))
        return result;
    const ZoneRender render = renderZone(state, zone, program, slot, RenderMode::Download);
    if (saveBitmap) {
        // A failed save returns before the planes are touched.
        if (Status saved = saveZoneBitmap(state, program, slot, render.image); !saved) {
            static_cast<Status&>(result) = saved;
            return result;
        }
    }
    return copyZoneRenderToPlanes(state, zone, planes, render);
}

} // namespace dotsign
