#include "editor/documenttextedit.h"

#include "render/documentclip.h"
#include "render/richdocument.h"
#include "render/richdocumentsafety.h"
#include "render/rtfpicture.h"

#include <QBuffer>
#include <QCoreApplication>
#include <QFile>
#include <QFileInfo>
#include <QImageReader>
#include <QMimeData>
#include <QPainter>
#include <QScrollBar>
#include <QTextDocumentFragment>
#include <QUrl>
#include <memory>

namespace dotsign {

namespace {

constexpr qint64 kMaxPictureFileSize = qint64(64) * 1024 * 1024;

QStringList pictureFiles(const QMimeData* source)
{
    QStringList files;
    if (!source->hasUrls())
        return files;
    for (const QUrl& url : source->urls()) {
        if (url.isLocalFile() && isPictureFile(url.toLocalFile()))
            files.append(url.toLocalFile());
    }
    return files;
}

// Document files dropped on the editor (".kvf", ".kvc", ".rtf" by their exact extension).
QStringList documentFiles(const QMimeData* source)
{
    QStringList files;
    if (!source->hasUrls())
        return files;
    for (const QUrl& url : source->urls()) {
        if (url.isLocalFile() && documentFormatForPath(url.toLocalFile()) != DocumentFormat::None)
            files.append(url.toLocalFile());
    }
    return files;
}

QByteArray readDocumentFile(const QString& path)
{
    QFile file(path);
    if (file.size() > kMaxPictureFileSize || !file.open(QIODevice::ReadOnly))
        return QByteArray();
    return file.readAll();
}

} // namespace

bool isPictureFile(const QString& path)
{
    static const QStringList kSuffixes = {QStringLiteral("png"), QStringLiteral("jpg"),
                                          QStringLiteral("jpeg"), QStringLiteral("gif"),
                                          QStringLiteral("bmp")};
    return kSuffixes.contains(QFileInfo(path).suffix().toLower());
}

namespace {

QString pictureTooLarge(const QSize& size)
{
    return QCoreApplication::translate("DocumentEditor", "图片太大：%1 × %2 像素。图片最大 %3 × %3 像素。")
        .arg(size.width())
        .arg(size.height())
        .arg(kMaxPictureSide);
}

// The picture, or a null image and `size` valid and too large when it was refused for its size.
QImage decodeWithinLimits(const QByteArray& bytes, QSize* size)
{
    QBuffer buffer;
    buffer.setData(bytes);
    buffer.open(QIODevice::ReadOnly);
    *size = QImageReader(&buffer).size();
    const bool tooLarge = size->width() > kMaxPictureSide || size->height() > kMaxPictureSide ||
                          qint64(size->width()) * size->height() > kDocumentPixelBudget;
    if (!size->isValid() || tooLarge)
        return QImage();
    *size = QSize();
    qint64 budget = kDocumentPixelBudget;
    return decodePictureBytes(bytes, &budget);
}

void noteCut(DocumentTextEdit* edit, const TableLimit& tables)
{
    if (!tables.cut())
        return;
    QString note;
    if (tables.rowsKept < tables.rowsBefore)
        note +=
            QCoreApplication::translate("DocumentEditor", "粘贴的表格太长，只粘贴了前 %1 行（共 %2 行）。")
                .arg(tables.rowsKept)
                .arg(tables.rowsBefore);
    if (tables.columnsKept < tables.columnsBefore)
        note += QCoreApplication::translate("DocumentEditor",
                                            "粘贴的表格太宽，每个表格只粘贴了前 %1 列（原有 %2 列）。")
                    .arg(tables.columnsKept)
                    .arg(tables.columnsBefore);
    note += QCoreApplication::translate("DocumentEditor", "剪贴板中的内容没有改变。");
    emit edit->pasteShortened(note);
}

} // namespace

QImage readPictureBytes(const QByteArray& bytes, QString* refusal)
{
    QSize size;
    const QImage image = decodeWithinLimits(bytes, &size);
    if (image.isNull() && refusal)
        *refusal = size.isValid() ? pictureTooLarge(size)
                                  : QCoreApplication::translate("DocumentEditor", "无法读取图片。");
    return image;
}

QImage readPictureFile(const QString& path, QString* refusal)
{
    QFile file(path);
    QSize size;
    QImage image;
    if (file.size() <= kMaxPictureFileSize && file.open(QIODevice::ReadOnly))
        image = decodeWithinLimits(file.readAll(), &size);
    if (image.isNull() && refusal)
        *refusal = size.isValid()
                       ? path + QLatin1Char('\n') + pictureTooLarge(size)
                       : QCoreApplication::translate("DocumentEditor", "无法读取图片 %1").arg(path);
    return image;
}

DocumentTextEdit::DocumentTextEdit(QWidget* parent) : QTextEdit(parent) {}

void DocumentTextEdit::paintEvent(QPaintEvent* event)
{
    QTextEdit::paintEvent(event);
    if (lineWrapMode() != FixedPixelWidth)
        return;
    // Dim what lies right of the zone, so the operator sees where the sign ends.
    QPainter painter(viewport());
    const int edge = lineWrapColumnOrWidth() - horizontalScrollBar()->value();
    const QRect outside(edge, 0, viewport()->width() - edge, viewport()->height());
    if (outside.width() <= 0)
        return;
    painter.fillRect(outside, QColor(58, 61, 66, 215));
    painter.setPen(QPen(QColor(150, 155, 165), 1, Qt::DashLine));
    painter.drawLine(edge, 0, edge, viewport()->height());
}

bool DocumentTextEdit::canInsertFromMimeData(const QMimeData* source) const
{
    return hasDocumentData(source) || source->hasImage() || !pictureFiles(source).isEmpty() ||
           !documentFiles(source).isEmpty() || QTextEdit::canInsertFromMimeData(source);
}

void DocumentTextEdit::insertFromMimeData(const QMimeData* source)
{
    // Documents first: a word processor also offers its selection as a
    // picture and as plain text, and the document keeps what they lose.
    if (hasDocumentData(source)) {
        QTextCursor cursor = textCursor();
        TableLimit tables;
        if (insertDocumentData(cursor, source, &tables)) {
            setTextCursor(cursor);
            noteCut(this, tables);
            return;
        }
    }
    // A picture's own bytes are read here, where their size is checked
    // before decoding: the image the clipboard would decode has no limit
    // but the toolkit's allocation limit, and fails without a word.
    for (const QString& format : source->formats()) {
        if (!format.startsWith(QLatin1String("image/")))
            continue;
        QString refusal;
        const QImage image = readPictureBytes(source->data(format), &refusal);
        image.isNull() ? emit pictureRefused(refusal) : emit imageArrived(image);
        return;
    }
    if (source->hasImage()) {
        const QImage image = qvariant_cast<QImage>(source->imageData());
        image.isNull() ? emit pictureRefused(QCoreApplication::translate("DocumentEditor", "无法读取图片。"))
                       : emit imageArrived(image);
        return;
    }
    const QStringList files = pictureFiles(source);
    if (!files.isEmpty()) {
        for (const QString& file : files) {
            QString refusal;
            const QImage image = readPictureFile(file, &refusal);
            image.isNull() ? emit pictureRefused(refusal) : emit imageArrived(image);
        }
        return;
    }
    const QStringList documents = documentFiles(source);
    if (!documents.isEmpty()) {
        for (const QString& file : documents) {
            QMimeData data;
            data.setData(documentFormatForPath(file) == DocumentFormat::Native
                             ? QString::fromLatin1(kDocumentClipMime)
                             : rtfClipMimes().first(),
                         readDocumentFile(file));
            QTextCursor cursor = textCursor();
            TableLimit tables;
            if (insertDocumentData(cursor, &data, &tables)) {
                setTextCursor(cursor);
                noteCut(this, tables);
            }
        }
        return;
    }
    if (source->hasHtml() && acceptRichText()) {
        // Read apart first, in a document that is never laid out, so that a
        // table too large is cut before the editor has to lay it out.
        SealedTextDocument piece;
        piece.setHtml(source->html());
        const TableLimit tables = limitTables(&piece);
        sanitizeDocument(&piece);
        textCursor().insertFragment(QTextDocumentFragment(&piece));
        ensureCursorVisible();
        noteCut(this, tables);
        return;
    }
    QTextEdit::insertFromMimeData(source);
    // Pasted rich text may carry sizes no sign can show.
    sanitizeDocument(document());
}

QMimeData* DocumentTextEdit::createMimeDataFromSelection() const
{
    // The text edit's own data lists only the formats it makes itself, so
    // its plain and HTML text are carried into data that lists ours as well.
    const std::unique_ptr<QMimeData> own(QTextEdit::createMimeDataFromSelection());
    auto* mime = new QMimeData;
    for (const QString& format : own->formats())
        mime->setData(format, own->data(format));
    putSelection(textCursor(), mime);
    return mime;
}

} // namespace dotsign
