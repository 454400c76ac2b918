#pragma once
// Guards shared by the document readers. Documents come from files the
// operator copies around, so a reader must never let a file make the layout
// or the painting allocate without bound, nor reach outside the document.

#include <QStringList>
#include <QTextDocument>

namespace dotsign {

// A document that answers every resource it was not given (a picture, a
// style sheet) with nothing: an <img src="/dev/zero"> in a hostile file must
// not make it read local files. The readers are given documents of this kind
// (RichDocument's); a plain QTextDocument would fetch what a file names.
class SealedTextDocument : public QTextDocument
{
public:
    using QTextDocument::QTextDocument;

protected:
    QVariant loadResource(int type, const QUrl& name) override;
};

// The readers build a document in a scratch document that is never laid
// out, because Qt's layout itself can be driven into an endless loop by some
// formats (a picture zero pixels wide inside a table). Once the scratch
// document is clamped (sanitizeDocument), its content, pictures, top margin
// and page colour replace those of `target`.
void adoptDocument(QTextDocument* source, QTextDocument* target);

// The picture names the document's text refers to, in order of first use.
QStringList documentPictureNames(const QTextDocument* doc);

// Clamps picture sizes, font sizes, indents and table measures of a freshly
// loaded document to what a sign can use.
void sanitizeDocument(QTextDocument* doc);

// The most table rows (all tables together) and columns (per table) a piece
// of document brings in when it is pasted or dropped. Even at the smallest
// type 512 rows are taller than any sign; a spreadsheet pasted whole would
// otherwise keep the editor busy laying out tens of thousands of cells.
inline constexpr int kMaxPastedTableRows = 512;
inline constexpr int kMaxPastedTableColumns = 63;

// What limitTables cut: table rows and the widest table's columns, before
// and after.
struct TableLimit
{
    int rowsBefore = 0;
    int rowsKept = 0;
    int columnsBefore = 0;
    int columnsKept = 0;
    bool cut() const { return rowsKept < rowsBefore || columnsKept < columnsBefore; }
};

// Cuts the tables of `doc` down to `maxRows` rows in all (each table keeps at
// least its first row) and `maxColumns` columns each, keeping the first
// ones. Nested tables count as rows too.
TableLimit limitTables(QTextDocument* doc, int maxRows = kMaxPastedTableRows,
                       int maxColumns = kMaxPastedTableColumns);

} // namespace dotsign
