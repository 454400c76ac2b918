#pragma once
// A program plays as many frames as its last zone (the one the program tree
// marks "*") has pages; every other zone shows its first pages in those
// frames and nothing more. A longer text beside a one-page clock is cut
// without a sign of it on the card, so the check says which zone loses
// which pages. Pages with nothing lit (a text's closing line break makes
// one) lose nothing and are not reported.

#include "project/preflight.h"
#include "project/projectdocument.h"

#include <QList>

namespace dotsign {

class LedPlanes;
struct ProgramRendering;
struct ZoneRecord;

// The number of the zone's last page (1-based) that lights any LED in the
// planes a render of its program left; 0 when none does. A page is a frame
// of the screen's height, at the zone's place.
int lastLitPage(const LedPlanes& planes, const ZoneRecord& zone, int screenHeight);

// The zones of the program that have lit pages past the frames it plays.
// `rendered` holds the content heights the render left; a zone left out of
// the download has no pages to lose, whatever height its record holds.
QList<Finding> checkProgramPages(const ProjectDocument& rendered, const ProgramRendering& program);

} // namespace dotsign
