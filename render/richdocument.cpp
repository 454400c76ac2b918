/*
 * Wraps a SealedTextDocument whose layout measures on a 1×1 image at 96 dpi, so sizes in LEDs do
 * not depend on the screen, and loads, saves, paints and renders it. clear, loadNative and loadRtf
 * each keep the text width, rerun applyDocumentDefaults and clear the undo stacks, so margins,
 * default font and background hold whatever the reader left. loadFile picks the reader by the
 * path's suffix and reads with a size cap. render paints the layout with smoothing off onto a
 * black RGB32 image at the same 96 dpi.
 */
#include "render/richdocument.h"

#include "project/atomicfile.h"
#include "project/regularfile.h"
#include "render/fonts.h"
#include "render/kvfformat.h"
#include "render/richdocumentsafety.h"
#include "render/rtfreader.h"
#include "render/rtfwriter.h"

#include <QAbstractTextDocumentLayout>
#include <QCoreApplication>
#include <QFile>
#include <QPainter>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextFrame>
#include <algorithm>
#include <cmath>

namespace dotsign {

namespace {

Status rtfReadError()
{
    // All RTF failures, on reading and saving, report this same caption and message whatever the
    // underlying status said.
    return Status::failure(QCoreApplication::translate("Document", "错误"),
                           QCoreApplication::translate("Document", "文件读错误。"));
}

} // namespace

DocumentFormat documentFormatForPath(const QString& path)
{
    // Matching is by exact, case-sensitive suffix, so ".KVF" or "x.rtf.bak" map to None.
    if (path.endsWith(QLatin1String(".kvf")) || path.endsWith(QLatin1String(".kvc")))
        return DocumentFormat::Native;
    if (path.endsWith(QLatin1String(".rtf")))
        return DocumentFormat::Rtf;
    return DocumentFormat::None;
}

QFont defaultDocumentFont()
{
    QFont font = ledFont(kSongFont, pixelsForPoints(12));
    // This replaces the pixel size ledFont set; at the layout's 96 dpi 12 points come back as 16
    // pixels.
    font.setPointSize(12); // the editor shows sizes in points; the layout runs at 96 dpi
    return font;
}

QColor defaultTextColour()
{
    return QColor(255, 0, 0);
}

void applyDocumentDefaults(QTextDocument* doc)
{
    // Read before the format is touched and written back clamped, so a loaded top margin survives
    // while side and bottom margins are forced to 0. A document without one gets 0.
    const int top = documentTopMargin(doc);
    doc->setDefaultFont(defaultDocumentFont());
    doc->setDocumentMargin(0);
    doc->setIndentWidth(40);
    QTextFrameFormat frame = doc->rootFrame()->frameFormat();
    frame.setLeftMargin(0);
    frame.setRightMargin(0);
    frame.setBottomMargin(0);
    frame.setTopMargin(top);
    // An explicit background in the document is kept; only a missing one becomes black.
    if (!frame.hasProperty(QTextFormat::BackgroundBrush))
        frame.setBackground(Qt::black);
    doc->rootFrame()->setFrameFormat(frame);
}

int documentTopMargin(const QTextDocument* doc)
{
    const QTextFrameFormat frame = doc->rootFrame()->frameFormat();
    if (!frame.hasProperty(QTextFormat::FrameTopMargin))
        return 0;
    // Rounded, then clamped to kMinTopMargin..kMaxTopMargin; an absent property returns 0 without
    // clamping.
    return std::clamp(static_cast<int>(std::lround(frame.topMargin())), kMinTopMargin, kMaxTopMargin);
}

void setDocumentTopMargin(QTextDocument* doc, int pixels)
{
    QTextFrameFormat frame = doc->rootFrame()->frameFormat();
    frame.setTopMargin(std::clamp(pixels, kMinTopMargin, kMaxTopMargin));
    doc->rootFrame()->setFrameFormat(frame);
}

int paragraphLineSpacing(const QTextBlock& block)
{
    const QTextBlockFormat format = block.blockFormat();
    // Any other line-height type, single height included, reads as 100 percent.
    if (format.lineHeightType() != QTextBlockFormat::ProportionalHeight)
        return 100;
    return static_cast<int>(std::lround(format.lineHeight()));
}

void applyLineSpacing(QTextCursor& cursor, int percent)
{
    QTextBlockFormat format;
    const int value = std::clamp(percent, kMinLineSpacing, kMaxLineSpacing);
    // 100 is stored as SingleHeight rather than as 100% proportional, and paragraphLineSpacing
    // reads both as 100. mergeBlockFormat changes only the line height of the cursor's blocks.
    if (value == 100)
        format.setLineHeight(0, QTextBlockFormat::SingleHeight);
    else
        format.setLineHeight(value, QTextBlockFormat::ProportionalHeight);
    cursor.mergeBlockFormat(format);
}

namespace {

// Dots per metre of a 96 dpi device: text is measured at 96 dpi whatever the
// screen's resolution, so that 12 pt is always 16 LEDs.
constexpr int kDotsPerMetre96 = 3780;

QImage metricsDevice()
{
    QImage device(1, 1, QImage::Format_RGB32);
    device.setDotsPerMeterX(kDotsPerMetre96);
    device.setDotsPerMeterY(kDotsPerMetre96);
    return device;
}

} // namespace

RichDocument::RichDocument() : m_metrics(metricsDevice()), m_doc(std::make_unique<SealedTextDocument>())
{
    installLedFontSubstitutions();
    // Fonts are measured against the 96 dpi image, not the screen, so text lays out the same on
    // every display.
    m_doc->documentLayout()->setPaintDevice(&m_metrics);
    m_doc->setDocumentMargin(0); // Qt's 4-pixel margin is not our top margin
    applyDocumentDefaults(m_doc.get());
}

RichDocument::~RichDocument() = default;

void RichDocument::clear()
{
    const qreal width = m_doc->textWidth();
    // QTextDocument::clear also drops the root frame's format, so a fresh one with a black
    // background is set before the defaults, and the saved width is put back afterwards.
    m_doc->clear();
    QTextFrameFormat frame;
    frame.setBackground(Qt::black);
    m_doc->rootFrame()->setFrameFormat(frame);
    applyDocumentDefaults(m_doc.get());
    m_doc->setTextWidth(width);
    m_doc->clearUndoRedoStacks();
}

void RichDocument::setEditorWidth(int width)
{
    // The text runs left of the scroll bar, so the layout gets the editor width less
    // kEditorScrollBarWidth, clamped by setLayoutWidth to 1..kMaxPictureSide.
    setLayoutWidth(width - kEditorScrollBarWidth);
}

void RichDocument::setLayoutWidth(int width)
{
    m_doc->setTextWidth(std::clamp(width, 1, kMaxPictureSide));
}

int RichDocument::layoutWidth() const
{
    return static_cast<int>(m_doc->textWidth());
}

int RichDocument::documentWidth() const
{
    // Rounded up so a fractional layout size never loses its last partial pixel.
    return static_cast<int>(std::ceil(m_doc->documentLayout()->documentSize().width()));
}

int RichDocument::documentHeight() const
{
    return static_cast<int>(std::ceil(m_doc->documentLayout()->documentSize().height()));
}

Status RichDocument::loadNative(const QByteArray& data)
{
    const qreal width = m_doc->textWidth();
    // The reader fills m_doc in place; the width saved above is restored after the defaults.
    Status status = readKvf(data, m_doc.get());
    applyDocumentDefaults(m_doc.get());
    m_doc->setTextWidth(width);
    m_doc->clearUndoRedoStacks(); // a loaded document starts a new editing history
    return status;
}

Status RichDocument::loadRtf(const QByteArray& data)
{
    const qreal width = m_doc->textWidth();
    const Status status = readRtf(data, m_doc.get());
    applyDocumentDefaults(m_doc.get());
    m_doc->setTextWidth(width);
    m_doc->clearUndoRedoStacks();
    // A successful status passes through; any RTF read failure becomes rtfReadError.
    return status ? status : rtfReadError();
}

QByteArray RichDocument::saveNative() const
{
    return writeKvf(m_doc.get());
}

QByteArray RichDocument::saveRtf() const
{
    return writeRtf(m_doc.get());
}

Status RichDocument::loadFile(const QString& path)
{
    const DocumentFormat format = documentFormatForPath(path);
    if (format == DocumentFormat::None)
        return Status::success();
    // A document with its pictures is a few megabytes; a FIFO or a device
    // named by a damaged project is refused rather than read forever.
    constexpr qint64 kMaxDocumentBytes = 256 << 20;
    const std::optional<QByteArray> data = readRegularFile(path, kMaxDocumentBytes);
    // On a read failure the document is cleared, so a previously loaded text cannot show as this
    // file's.
    if (!data) {
        clear();
        return format == DocumentFormat::Rtf
                   ? rtfReadError()
                   : Status::failure(QCoreApplication::translate("FileAccess", "无法读取文件 %1").arg(path));
    }
    return format == DocumentFormat::Native ? loadNative(*data) : loadRtf(*data);
}

Status RichDocument::saveFile(const QString& path) const
{
    // Only ".kvf" is saved in the native format; ".kvc" and every other path are written as RTF.
    const bool native = path.endsWith(QLatin1String(".kvf"));
    const Status status = writeFileAtomically(path, native ? saveNative() : saveRtf());
    if (!status && !native)
        return rtfReadError();
    return status;
}

void RichDocument::paint(QPainter& painter, const QRect& clip) const
{
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing, false);
    painter.setRenderHint(QPainter::TextAntialiasing, false);
    painter.setRenderHint(QPainter::SmoothPixmapTransform, false);
    // The clip goes both to the painter and to the layout's context, so the layout can skip what
    // lies outside it.
    painter.setClipRect(clip);
    QAbstractTextDocumentLayout::PaintContext context;
    context.clip = clip;
    // Text without its own colour paints red. Base and Window are black, so default backgrounds
    // match the black page.
    context.palette.setColor(QPalette::Text, defaultTextColour());
    context.palette.setColor(QPalette::Base, Qt::black);
    context.palette.setColor(QPalette::Window, Qt::black);
    m_doc->documentLayout()->draw(&painter, context);
    painter.restore();
}

QImage RichDocument::render(int width, int height) const
{
    // Each side is clamped to 1..kMaxPictureSide, so a zero or oversized request still yields a
    // valid bitmap. The image gets the same 96 dpi as the layout device, so painting uses the
    // metrics the layout measured.
    QImage image(std::clamp(width, 1, kMaxPictureSide), std::clamp(height, 1, kMaxPictureSide),
                 QImage::Format_RGB32);
    image.setDotsPerMeterX(kDotsPerMetre96);
    image.setDotsPerMeterY(kDotsPerMetre96);
    image.fill(Qt::black);
    QPainter painter(&image);
    paint(painter, image.rect());
    return image;
}

} // namespace dotsign
