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

// The zones of program n that have lit pages past the frames the program
// plays. `rendered` holds the content heights and `planes` the pages a render
// of the program left; `shownSlots` lists the zones that reached the planes
// (a zone left out of the download has no pages to lose, whatever height
// its record holds).
QList<Finding> checkProgramPages(const ProjectDocument& rendered, const LedPlanes& planes, int n,
                                 const QList<int>& shownSlots);

} // namespace dotsign
