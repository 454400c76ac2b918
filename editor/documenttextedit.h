#pragma once
// The editing area: a QTextEdit that also takes, pasted or dropped, pieces
// of documents in its own format and in RTF, document files, and pictures
// (bitmaps and picture files), and keeps what is pasted within the limits the
// renderers can handle. What it copies carries its own format and RTF too.

#include <QImage>
#include <QTextEdit>

namespace dotsign {

class DocumentTextEdit : public QTextEdit
{
    Q_OBJECT
public:
    explicit DocumentTextEdit(QWidget* parent = nullptr);

signals:
    // A picture arrived through the clipboard or a drop, to go in at the caret.
    void imageArrived(const QImage& image);
    // A picture that arrived was not taken; `reason` says why, for the operator.
    void pictureRefused(const QString& reason);
    // Less was pasted than the clipboard held (a table too large was cut);
    // `note` says what was kept, for the operator.
    void pasteShortened(const QString& note);

protected:
    void paintEvent(QPaintEvent* event) override;
    bool canInsertFromMimeData(const QMimeData* source) const override;
    void insertFromMimeData(const QMimeData* source) override;
    QMimeData* createMimeDataFromSelection() const override;
};

// Reads a picture file (PNG, JPEG, GIF, BMP) within the size limits of a
// document; a null image when the file cannot be read or is refused, and
// then `refusal` (when given) says why. A picture too large is refused from
// its header, before anything is decoded.
QImage readPictureFile(const QString& path, QString* refusal = nullptr);
// The same for the bytes of a picture (a pasted "image/png", ...).
QImage readPictureBytes(const QByteArray& bytes, QString* refusal = nullptr);
bool isPictureFile(const QString& path);

} // namespace dotsign
