/*
 * Builds a test screen whose programs each run on one fixed date and fill every time slot with the
 * whole day, so that index frames for them can be built.
 */
#include "support_screens.h"

namespace dotsign::test {

ScreenRecord screenOf(int programs)
{
    ScreenRecord screen;
    screen.programCount = programs;
    for (int n = 1; n <= programs; ++n) {
        ProgramRecord& p = screen.program(n);
        p.startDate = p.endDate = QStringLiteral("2009-05-05");
        p.slotStart.fill(QStringLiteral("00:00:00"));
        p.slotStop.fill(QStringLiteral("23:59:59"));
    }
    return screen;
}

} // namespace dotsign::test
