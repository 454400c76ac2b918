#pragma once
// Where a zone's files live and how they are named. Every content file is
// looked up in the project folder (the folder of projectFilePath) by the
// file-name part of what the project stores, so a project folder stays valid
// when it is copied or moved, and a stored name can never reach outside it.

#include "project/projectdocument.h"
#include "project/status.h"

#include <QString>

namespace dotsign {

// "0-11-3" for screen 0, program 12, slot 3.
QString zoneKey(int screen, int program, int slot);

// The folder of projectFilePath, ending with '/'.
QString projectFolder(const ProjectDocument& state);

// The file-name part of a stored path: what follows the last '\' or '/'.
// "." and ".." give an empty name.
QString fileNamePart(const QString& storedPath);

// Project folder + file-name part of `storedPath` (empty when there is no name).
QString resolveZoneFile(const ProjectDocument& state, const QString& storedPath);

// Project folder + key + ".txt".
QString zoneTextFilePath(const ProjectDocument& state, int program, int slot);

// Project folder + "ExtFile/" + key + ".bmp".
QString zoneBitmapFilePath(const ProjectDocument& state, int program, int slot);
QString extFileFolder(const ProjectDocument& state);

// Creates "ExtFile/" when it is missing; fails when a file stands in its place.
Status ensureExtFileFolder(const ProjectDocument& state);

// A zone text file: GBK, every line ended by CR LF (the last one too).
// Reading keeps the text as the file holds it, so a file written by another
// program without a final line break gains no bytes (and no page); `exists`
// tells whether the file was there. Only a regular file of at most
// kMaxZoneTextFileBytes is read: a project naming a FIFO or a device gets
// an empty text, never a hang.
inline constexpr qint64 kMaxZoneTextFileBytes = 16 << 20;
QString readZoneTextFile(const QString& path, bool* exists = nullptr);
// Written atomically (a temporary file in the same folder, then a rename),
// with its line breaks as CR LF and a final CR LF. A text with characters
// GBK cannot carry is refused and the file left as it was.
Status writeZoneTextFile(const QString& path, const QString& text);

// Text with every line break as CR LF and a final CR LF, as the text file holds it.
QString normaliseZoneText(const QString& text);

} // namespace dotsign
