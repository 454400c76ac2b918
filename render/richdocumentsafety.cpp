/*
 * Clamps the formats of a freshly read QTextDocument so that Qt's layout and painting stay
 * bounded, and caps how many table rows and columns a pasted piece may bring in. sanitizeDocument
 * visits every block and then walks the frame tree from the root. adoptDocument runs it on a
 * scratch document before that document's pictures, content and page colour move into the target.
 * limitTables works on its own: it counts every table, cuts rows from a shared budget and columns
 * per table, and then counts again to report what was cut.
 */
#include "render/richdocumentsafety.h"

#include "render/richdocument.h"

#include <QImage>
#include <QPointer>
#include <QSet>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>
#include <QTextDocumentFragment>
#include <QTextFrame>
#include <QTextTable>
#include <QUrl>
#include <QVariant>
#include <algorithm>
#include <cmath>

namespace dotsign {

namespace {

constexpr qreal kMaxPointSize = 1638; // the largest size word processors offer
constexpr qreal kMaxPixelSize = 2184;
constexpr qreal kMaxMeasure = kMaxPictureSide;
constexpr qreal kMaxTableBorder = 64;

// Clamps a numeric property when it is set; tells whether it changed.
template <typename Format> bool clampProperty(Format& format, int property, qreal low, qreal high)
{
    // An unset property is left unset; clamping it would add it to the format.
    if (!format.hasProperty(property))
        return false;
    bool ok = false;
    const qreal value = format.property(property).toDouble(&ok);
    // A value that does not convert to a number is left as it is.
    if (!ok)
        return false;
    // NaN and infinities cannot be ordered against the bounds, so they become the lower bound. For
    // example a point size of 5000 becomes 1638 and a NaN point size becomes 1.
    const qreal clamped = std::isfinite(value) ? std::clamp(value, low, high) : low;
    if (clamped == value && std::isfinite(value))
        return false;
    format.setProperty(property, clamped);
    return true;
}

bool clampCharFormat(QTextCharFormat& format)
{
    bool changed = false;
    if (format.hasProperty(QTextFormat::FontPointSize))
        changed |= clampProperty(format, QTextFormat::FontPointSize, 1, kMaxPointSize);
    if (format.hasProperty(QTextFormat::FontPixelSize)) {
        // The pixel size is read and clamped as an int rather than a qreal, so it cannot go
        // through clampProperty.
        const int px = format.intProperty(QTextFormat::FontPixelSize);
        if (px < 1 || px > kMaxPixelSize) {
            format.setProperty(QTextFormat::FontPixelSize, std::clamp(px, 1, int(kMaxPixelSize)));
            changed = true;
        }
    }
    if (format.hasProperty(QTextFormat::FontWeight)) {
        const int weight = format.intProperty(QTextFormat::FontWeight);
        // The range 1 to 1000 is the span of Qt's font weights.
        if (weight < 1 || weight > 1000) {
            format.setProperty(QTextFormat::FontWeight, std::clamp(weight, 1, 1000));
            changed = true;
        }
    }
    changed |= clampProperty(format, QTextFormat::FontLetterSpacing, -kMaxMeasure, kMaxMeasure);
    changed |= clampProperty(format, QTextFormat::FontWordSpacing, -kMaxMeasure, kMaxMeasure);
    changed |= clampProperty(format, QTextFormat::ImageWidth, 1, kMaxMeasure);
    changed |= clampProperty(format, QTextFormat::ImageHeight, 1, kMaxMeasure);
    return changed;
}

bool clampBlockFormat(QTextBlockFormat& format)
{
    bool changed = false;
    for (int property : {int(QTextFormat::BlockLeftMargin), int(QTextFormat::BlockRightMargin),
                         int(QTextFormat::BlockTopMargin), int(QTextFormat::BlockBottomMargin),
                         int(QTextFormat::TextIndent)})
        changed |= clampProperty(format, property, -kMaxMeasure, kMaxMeasure);
    changed |= clampProperty(format, QTextFormat::LineHeight, 0, kMaxMeasure);
    // Block indent counts indent steps, not a measure, so it gets its own cap of 64 steps.
    if (format.hasProperty(QTextFormat::BlockIndent) && format.indent() > 64) {
        format.setIndent(64);
        changed = true;
    }
    return changed;
}

// Qt sizes a picture given only its width (or height) by the picture's
// aspect ratio; for a picture the document does not hold that is 0 / 0, and a
// table around it then loops for ever. Such a picture gets a square box.
bool completeMissingPictureSize(const QTextDocument* doc, QTextCharFormat& format)
{
    if (!format.isImageFormat())
        return false;
    const bool hasWidth = format.hasProperty(QTextFormat::ImageWidth);
    const bool hasHeight = format.hasProperty(QTextFormat::ImageHeight);
    // When both sides are set or neither is, there is no aspect ratio to derive and nothing to
    // fill in.
    if (hasWidth == hasHeight)
        return false;
    // Looks up the picture under the name the format refers to. A resource is either a decoded
    // QImage or the raw bytes of an image file.
    const QVariant picture = doc->resource(QTextDocument::ImageResource, QUrl(format.toImageFormat().name()));
    QSize size;
    if (picture.typeId() == QMetaType::QImage)
        size = picture.value<QImage>().size();
    else if (picture.typeId() == QMetaType::QByteArray)
        size = QImage::fromData(picture.toByteArray()).size();
    // A picture with a real size gives Qt a usable aspect ratio, so only pictures missing from the
    // document or failing to decode go on.
    if (!size.isEmpty())
        return false;
    const QVariant side = format.property(hasWidth ? QTextFormat::ImageWidth : QTextFormat::ImageHeight);
    // The side that was given is copied to the missing side, so a picture given 40 wide gets a box
    // of 40 by 40.
    format.setProperty(hasWidth ? QTextFormat::ImageHeight : QTextFormat::ImageWidth, side);
    return true;
}

void sanitizeBlock(const QTextBlock& block)
{
    // QTextCursor needs a non-const document to edit it; the block only hands out a const pointer.
    QTextDocument* doc = const_cast<QTextDocument*>(block.document());
    QTextBlockFormat blockFormat = block.blockFormat();
    if (clampBlockFormat(blockFormat)) {
        QTextCursor cursor(block);
        cursor.setBlockFormat(blockFormat);
    }
    // The block's own character format is clamped separately from its fragments, because the block
    // itself uses it.
    QTextCharFormat blockChar = block.charFormat();
    if (clampCharFormat(blockChar)) {
        QTextCursor cursor(block);
        cursor.setBlockCharFormat(blockChar);
    }
    for (auto it = block.begin(); !it.atEnd(); ++it) {
        const QTextFragment fragment = it.fragment();
        QTextCharFormat format = fragment.charFormat();
        // The picture size is filled in first, so that the side it copies is clamped by
        // clampCharFormat along with the rest of the format.
        const bool completed = completeMissingPictureSize(doc, format);
        if (!clampCharFormat(format) && !completed)
            continue;
        // The cursor spans exactly this fragment, so setCharFormat replaces the format of that one
        // run only.
        QTextCursor cursor(doc);
        cursor.setPosition(fragment.position());
        cursor.setPosition(fragment.position() + fragment.length(), QTextCursor::KeepAnchor);
        cursor.setCharFormat(format);
    }
}

void sanitizeFrame(QTextFrame* frame)
{
    QTextFrameFormat format = frame->frameFormat();
    // Frame borders get a tighter cap than other frame measures.
    bool changed = clampProperty(format, QTextFormat::FrameBorder, 0, kMaxTableBorder);
    for (int property :
         {int(QTextFormat::FrameMargin), int(QTextFormat::FramePadding), int(QTextFormat::FrameLeftMargin),
          int(QTextFormat::FrameRightMargin), int(QTextFormat::FrameBottomMargin),
          int(QTextFormat::TableCellSpacing), int(QTextFormat::TableCellPadding)})
        changed |= clampProperty(format, property, 0, 256);
    // A length that is too large or negative becomes QTextLength(), which lets the layout pick the
    // size.
    if (format.width().rawValue() > kMaxMeasure || format.width().rawValue() < 0) {
        format.setWidth(QTextLength());
        changed = true;
    }
    if (format.height().rawValue() > kMaxMeasure || format.height().rawValue() < 0) {
        format.setHeight(QTextLength());
        changed = true;
    }
    // The column widths of a table are kept in the table format, not the frame format, so they are
    // checked and written back separately.
    if (format.isTableFormat()) {
        QTextTableFormat table = format.toTableFormat();
        QList<QTextLength> widths = table.columnWidthConstraints();
        bool widthsChanged = false;
        for (QTextLength& width : widths) {
            if (width.rawValue() > kMaxMeasure || width.rawValue() < 0) {
                width = QTextLength();
                widthsChanged = true;
            }
        }
        if (widthsChanged) {
            table.setColumnWidthConstraints(widths);
            format = table;
            changed = true;
        }
    }
    // The root frame's format is never written back here; adoptDocument builds the root format of
    // the target itself.
    if (changed && frame != frame->document()->rootFrame())
        frame->setFrameFormat(format);
    // Child frames are clamped depth first, so tables nested inside tables are reached too.
    for (QTextFrame* child : frame->childFrames())
        sanitizeFrame(child);
}

} // namespace

QVariant SealedTextDocument::loadResource(int, const QUrl&)
{
    // Every resource the document was not given through addResource comes back as an invalid
    // QVariant, so nothing is read from outside.
    return QVariant();
}

// The picture names the document's text refers to, in order of first use.
QStringList documentPictureNames(const QTextDocument* doc)
{
    QStringList names;
    // The set keeps each name once, while the list keeps the order in which names first appear.
    // Fragments with an empty picture name are skipped.
    QSet<QString> seen;
    for (QTextBlock block = doc->begin(); block.isValid(); block = block.next()) {
        for (auto it = block.begin(); !it.atEnd(); ++it) {
            const QTextCharFormat format = it.fragment().charFormat();
            if (!format.isImageFormat())
                continue;
            const QString name = format.toImageFormat().name();
            if (!name.isEmpty() && !seen.contains(name)) {
                seen.insert(name);
                names.append(name);
            }
        }
    }
    return names;
}

void adoptDocument(QTextDocument* source, QTextDocument* target)
{
    // The source is clamped before any of it reaches the target, so the target never lays out
    // unclamped formats.
    sanitizeDocument(source);
    target->clear();
    // The pictures are added before the content is inserted, so the target already holds every
    // picture its text names once it lays that text out. Names the source cannot resolve are
    // skipped.
    for (const QString& name : documentPictureNames(source)) {
        const QUrl url(name);
        const QVariant picture = source->resource(QTextDocument::ImageResource, url);
        if (picture.isValid())
            target->addResource(QTextDocument::ImageResource, url, picture);
    }
    QTextCursor cursor(target);
    cursor.insertFragment(QTextDocumentFragment(source));
    const QTextFrameFormat from = source->rootFrame()->frameFormat();
    QTextFrameFormat frame = target->rootFrame()->frameFormat();
    // A source without its own background gives a black page; a source without a top margin gets 0
    // rather than the target's default.
    frame.setBackground(from.hasProperty(QTextFormat::BackgroundBrush) ? from.background()
                                                                       : QBrush(Qt::black));
    frame.setTopMargin(from.hasProperty(QTextFormat::FrameTopMargin) ? from.topMargin() : 0);
    target->rootFrame()->setFrameFormat(frame);
}

void sanitizeDocument(QTextDocument* doc)
{
    // Blocks are clamped before frames; the two passes touch different formats, so neither undoes
    // the other.
    for (QTextBlock block = doc->begin(); block.isValid(); block = block.next())
        sanitizeBlock(block);
    sanitizeFrame(doc->rootFrame());
}

namespace {

// Tables are collected outer first and then the tables nested inside them. QPointer turns into
// null when a table is deleted, which limitTables relies on.
void collectTables(QTextFrame* frame, QList<QPointer<QTextTable>>* tables)
{
    for (QTextFrame* child : frame->childFrames()) {
        if (auto* table = qobject_cast<QTextTable*>(child))
            tables->append(table);
        collectTables(child, tables);
    }
}

} // namespace

TableLimit limitTables(QTextDocument* doc, int maxRows, int maxColumns)
{
    QList<QPointer<QTextTable>> tables;
    collectTables(doc->rootFrame(), &tables);
    TableLimit limit;
    for (const QPointer<QTextTable>& table : std::as_const(tables)) {
        if (table) {
            // Rows are summed over all tables, nested ones included, while columns record only the
            // widest table.
            limit.rowsBefore += table->rows();
            limit.columnsBefore = std::max(limit.columnsBefore, table->columns());
        }
    }
    // Outer tables come first, so cutting their rows may delete tables
    // nested in them before they are reached; those are skipped.
    int budget = std::max(maxRows, 1);
    const int columns = std::max(maxColumns, 1);
    for (const QPointer<QTextTable>& table : std::as_const(tables)) {
        if (!table || table->rows() < 1)
            continue;
        // Each table keeps as many rows as are left in the budget, but never fewer than 1. With
        // the default of 512 and tables of 500, 100 and 10 rows, the first keeps 500, the second
        // 12 and the third 1.
        const int keep = std::clamp(budget, 1, table->rows());
        if (keep < table->rows())
            table->removeRows(keep, table->rows() - keep);
        // Removing rows may delete this table, so it is checked again before its columns are cut
        // and before its rows count against the budget.
        if (table && table->columns() > columns)
            table->removeColumns(columns, table->columns() - columns);
        if (table)
            budget -= keep;
    }
    tables.clear();
    // The tables are collected again, so that the kept counts only cover tables that still exist.
    collectTables(doc->rootFrame(), &tables);
    for (const QPointer<QTextTable>& table : std::as_const(tables)) {
        limit.rowsKept += table->rows();
        limit.columnsKept = std::max(limit.columnsKept, table->columns());
    }
    return limit;
}

} // namespace dotsign
