#pragma once
// Pieces of a rich document on the clipboard and in drag and drop. Besides
// plain and HTML text, the editor takes its own document format (pictures
// inside, so a copy from one zone's document pastes whole into another's)
// and Rich Text Format from word processors. Both are read with the readers
// of document files, so pasted data is held to the same limits.

#include "project/status.h"
#include "render/richdocumentsafety.h"

#include <QByteArray>
#include <QStringList>

class QMimeData;
class QTextCursor;

namespace dotsign {

// The editor's own format on the clipboard, under the name "zadav Format"
// (on Windows the clipboard format of that name).
inline constexpr char kDocumentClipMime[] = "application/x-qt-windows-mime;value=\"zadav Format\"";
// The names word processors put Rich Text Format under.
QStringList rtfClipMimes();

// Whether `source` carries document data this module reads.
bool hasDocumentData(const QMimeData* source);

// Inserts the document data of `source` (the own format first, then RTF) at
// `cursor`, with its pictures; a picture whose name the target document
// already uses is renamed. A failure when `source` carries no document data
// or the data cannot be read (the cursor's document is then unchanged).
// Its tables are cut to the pasting limits first (limitTables); `tables`,
// when given, says what was cut.
Status insertDocumentData(QTextCursor& cursor, const QMimeData* source, TableLimit* tables = nullptr);

// The selection of `cursor` in the own format and as RTF, for `mime`.
void putSelection(const QTextCursor& cursor, QMimeData* mime);

} // namespace dotsign
