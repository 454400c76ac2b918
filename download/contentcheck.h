#pragma once
// The pre-flight check with rendering: on top of the checks of the records
// (project/preflight.h), every program is rendered as the download renders it
// to find what would look wrong on the sign: content cut off at the frame
// limit, text larger than its zone, text lines cut across pages, clocks that
// do not fit their zone, pages a fixed pause never reaches, and programs that
// together need more than the card can store.

#include "download/programrender.h"
#include "project/messagecatalogue.h"
#include "project/preflight.h"
#include "project/projectdocument.h"

namespace dotsign {

// Checks the project against its rendering (renderScreen of the same
// project), so a caller that renders to send renders once; writes nothing.
// The findings are worded in `language`, on this thread only.
QList<Finding> checkProject(const ProjectDocument& state, const ScreenRendering& rendering,
                            const MessageCatalogue& language = MessageCatalogue());
// Renders the project first; the project keeps its content heights, clock
// positions and files whether or not the send goes ahead.
QList<Finding> checkProject(const ProjectDocument& state,
                            const MessageCatalogue& language = MessageCatalogue());

} // namespace dotsign
