/*
 * Moves rich text between a document and the clipboard. putSelection copies a cursor's selection,
 * with the pictures it uses, into a separate SealedTextDocument and writes it in the kvf format
 * and as RTF. insertDocumentData reads either format back into a scratch document, then splices it
 * in at a cursor. On paste the native format wins over any RTF name. Tables are cut by
 * limitTables, and pictures are added to the target's resources before the fragment goes in. A
 * picture whose name clashes is renamed, so the target's existing pictures keep their content.
 */
#include "render/documentclip.h"

#include "render/kvfformat.h"
#include "render/richdocumentsafety.h"
#include "render/rtfreader.h"
#include "render/rtfwriter.h"

#include <QCoreApplication>
#include <QMimeData>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocumentFragment>
#include <QUrl>
#include <QUuid>

namespace dotsign {

namespace {

QString unreadable()
{
    // Every failure of insertDocumentData carries this one message, translated in the Document
    // context.
    return QCoreApplication::translate("Document", "粘贴的内容无法读取。");
}

// Gives every picture the text refers to by `from` the name `to`.
void renamePicture(QTextDocument* doc, const QString& from, const QString& to)
{
    // Walks every fragment of every block. Only image fragments named `from` are rewritten, so the
    // surrounding text keeps its formats.
    for (QTextBlock block = doc->begin(); block.isValid(); block = block.next()) {
        for (auto it = block.begin(); !it.atEnd(); ++it) {
            const QTextFragment fragment = it.fragment();
            QTextCharFormat format = fragment.charFormat();
            if (!format.isImageFormat() || format.toImageFormat().name() != from)
                continue;
            // The new format is derived from the fragment's own, so only the name changes; the
            // cursor selects exactly that fragment before replacing its char format.
            QTextImageFormat image = format.toImageFormat();
            image.setName(to);
            QTextCursor c(doc);
            c.setPosition(fragment.position());
            c.setPosition(fragment.position() + fragment.length(), QTextCursor::KeepAnchor);
            c.setCharFormat(image);
        }
    }
}

// Carries the pictures of `source` into `target`, renaming those whose name
// `target` already holds.
void carryPictures(QTextDocument* source, QTextDocument* target)
{
    // Only names the text actually refers to are carried; resources the source holds but no
    // fragment uses stay behind.
    for (const QString& name : documentPictureNames(source)) {
        const QVariant picture = source->resource(QTextDocument::ImageResource, QUrl(name));
        if (!picture.isValid())
            continue;
        QString used = name;
        // On a clash the source's fragments get a fresh UUID-based name before insertion. The
        // pasted text then points at its own picture, and the target's picture under `name` is
        // untouched. Example: a piece using image1.png, pasted where image1.png already exists,
        // stores its picture as picture-<uuid>.png.
        if (target->resource(QTextDocument::ImageResource, QUrl(name)).isValid()) {
            used = QStringLiteral("picture-%1.png").arg(QUuid::createUuid().toString(QUuid::WithoutBraces));
            renamePicture(source, name, used);
        }
        target->addResource(QTextDocument::ImageResource, QUrl(used), picture);
    }
}

QString firstRtfFormat(const QMimeData* source)
{
    // Returns the first name, in rtfClipMimes() order, that `source` carries, or an empty string
    // when there is none; callers test isEmpty().
    for (const QString& mime : rtfClipMimes()) {
        if (source->hasFormat(mime))
            return mime;
    }
    return QString();
}

} // namespace

QStringList rtfClipMimes()
{
    // All three names are accepted on paste; putSelection writes only the first.
    return {QStringLiteral("text/rtf"), QStringLiteral("application/rtf"), QStringLiteral("text/richtext")};
}

bool hasDocumentData(const QMimeData* source)
{
    // A null `source` is not document data. Otherwise either the native format or any RTF name
    // qualifies.
    return source &&
           (source->hasFormat(QLatin1String(kDocumentClipMime)) || !firstRtfFormat(source).isEmpty());
}

Status insertDocumentData(QTextCursor& cursor, const QMimeData* source, TableLimit* tables)
{
    // A cursor without a document is refused too, because pictures must be added to that
    // document's resources.
    if (!hasDocumentData(source) || !cursor.document())
        return Status::failure(unreadable());
    SealedTextDocument piece;
    const QString native = QLatin1String(kDocumentClipMime);
    const Status read = source->hasFormat(native) ? readKvf(source->data(native), &piece)
                                                  : readRtf(source->data(firstRtfFormat(source)), &piece);
    // A failed read still pastes whatever it produced; only a failure that leaves the piece empty
    // is refused.
    if (!read && piece.isEmpty())
        return Status::failure(unreadable());
    // Tables are cut in the scratch document before anything reaches the target, and the report
    // goes back through `tables` only when the caller asked for it.
    const TableLimit limit = limitTables(&piece);
    if (tables)
        *tables = limit;
    // Must run before the fragment is built, because carryPictures may rename image names inside
    // `piece` and the inserted names have to match the resources added to the target.
    carryPictures(&piece, cursor.document());
    cursor.insertFragment(QTextDocumentFragment(&piece));
    return Status::success();
}

void putSelection(const QTextCursor& cursor, QMimeData* mime)
{
    if (!cursor.hasSelection() || !cursor.document())
        return;
    SealedTextDocument piece;
    // The selection is copied into its own document so the writers get a whole document. Its
    // pictures are still resources of the source document, so they are looked up there by name and
    // added.
    QTextCursor(&piece).insertFragment(cursor.selection());
    for (const QString& name : documentPictureNames(&piece)) {
        const QVariant picture = cursor.document()->resource(QTextDocument::ImageResource, QUrl(name));
        if (picture.isValid())
            piece.addResource(QTextDocument::ImageResource, QUrl(name), picture);
    }
    mime->setData(QLatin1String(kDocumentClipMime), writeKvf(&piece));
    // The native data goes first, then RTF under text/rtf, so a paste here prefers the native copy
    // with its pictures.
    mime->setData(rtfClipMimes().first(), writeRtf(&piece));
}

} // namespace dotsign
