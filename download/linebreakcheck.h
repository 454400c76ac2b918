#pragma once
// The card lays a text zone out by its width alone: carriage return and line
// feed are two ordinary one-byte characters to it, each drawn as a blank.
// Enter in the text box therefore starts no new line on the sign; the text
// runs on after two blank cells. Where a break happens to fall at the end of
// a laid-out line the sign shows what the operator meant, so only the
// breaks that leave blanks inside a line are reported.

#include "project/preflight.h"
#include "project/projectdocument.h"

#include <QList>
#include <QString>

namespace dotsign {

// Whether the line breaks in `text` (CR LF, as zones keep them) show as
// blanks within a line of the zone's layout, with more text after them on
// that line or at the start of the next.
bool lineBreaksShowAsBlanks(const ZoneRecord& zone, const QString& text);

// A warning for text zone `slot` of program n when its shown text (its data
// when the zone is bound) has such line breaks; empty otherwise.
QList<Finding> checkLineBreaks(const ProjectDocument& state, int n, int slot);

} // namespace dotsign
