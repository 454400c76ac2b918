// Typing in the brightness box selects the level typed.

#include "app/levelbox.h"

#include <QTest>
#include <gtest/gtest.h>

using namespace dotsign;

TEST(BrightnessLevelBox, TypingSelectsTheLevelTyped)
{
    // Typed digits set the level as a whole number. "0" keeps the starting 30 and "999" ends at 9,
    // since both lie outside 1–200.
    const struct
    {
        int from;
        const char* typed;
        int level;
    } cases[] = {
        {150, "20", 20}, {150, "2", 2}, {1, "200", 200}, {60, "5", 5},
        {1, "100", 100}, {30, "0", 30}, {30, "999", 9},  {200, "19", 19},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.typed);
        BrightnessLevelBox box(c.from);
        box.show();
        EXPECT_EQ(box.level(), c.from);
        QTest::keyClicks(&box, QString::fromLatin1(c.typed));
        EXPECT_EQ(box.level(), c.level);
        // The shown text starts with the number before any "(" label, as in "200(最亮)".
        EXPECT_EQ(box.currentText().section(QLatin1Char('('), 0, 0), QString::number(c.level));
    }
}

TEST(BrightnessLevelBox, AStoredLevelOutsideTheRangeShowsTheNearest)
{
    // Stored levels outside 1–200 are pulled to the nearer end.
    EXPECT_EQ(BrightnessLevelBox(0).level(), 1);
    EXPECT_EQ(BrightnessLevelBox(255).level(), 200);
    EXPECT_EQ(BrightnessLevelBox(255).currentText(), QStringLiteral("200(最亮)"));
}
