/*
 * Checks the sign simulator against pictures built by hand. Entry effects are composed from two
 * pages at a chosen step, frame bytes are decoded into LED images, and a Player built from
 * SignBuilder content is sampled with frameAt at chosen milliseconds. Expected pictures are made
 * with pattern, bar, shifted, rowsFrom and columnsFrom, so each effect is compared with pages
 * moved independently of the effect code. Other tests cover schedules and every field read from a
 * program index, the clock zone's digits, brightness, the power timer, pause, the border, damaged
 * content, golden frames of the sample sign, and settings applied during play.
 */
#include "sim/clockdigits.h"
#include "sim/effects.h"
#include "sim/player.h"
#include "sim/playerindex.h"
#include "support/documentedindex.h"
#include "test_player_fixture.h"

#include <array>
#include <functional>
#include <set>
#include <tuple>

using namespace dotsign;
using namespace dotsign::testing;

namespace {

// 11 December 2026 is a Friday. The schedule tests rely on this, because their timed program plays
// only on Mondays.
const QDateTime kFriday8(QDate(2026, 12, 11), QTime(8, 0, 0));

// An asymmetric picture, so that a mirrored or shifted result is told apart.
LedImage pattern(int w, int h, uint8_t colour, int seed)
{
    LedImage img(w, h);
    // A pixel is lit where (7x + 3y + seed) mod 5 is 0, and also in the top half of column 0. For
    // example, with seed 1, (0,3) gives 0 + 9 + 1 = 10, so it is lit. The extra column breaks any
    // symmetry.
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
            if ((x * 7 + y * 3 + seed) % 5 == 0 || (x == 0 && y < h / 2))
                img.set(x, y, colour);
    return img;
}

// Rows y0 to y1-1 taken from page, the rest from base: the picture a row-by-row reveal shows
// part-way.
LedImage rowsFrom(const LedImage& base, const LedImage& page, int y0, int y1)
{
    LedImage out = base;
    for (int y = y0; y < y1; ++y)
        for (int x = 0; x < page.width; ++x)
            out.set(x, y, page.at(x, y));
    return out;
}

// Columns x0 to x1-1 taken from page, the rest from base, the column counterpart of rowsFrom.
LedImage columnsFrom(const LedImage& base, const LedImage& page, int x0, int x1)
{
    LedImage out = base;
    for (int y = 0; y < page.height; ++y)
        for (int x = x0; x < x1; ++x)
            out.set(x, y, page.at(x, y));
    return out;
}

} // namespace

// Every effect at a step part-way in, on a 16 x 8 zone, against a picture
// built by moving the two pages by hand.
TEST(Effects, EachEffectPartWayIn)
{
    const int w = 16, h = 8;
    const LedImage before = pattern(w, h, LedImage::Green, 1);
    const LedImage page = pattern(w, h, LedImage::Red, 3);
    const LedImage blank(w, h);
    struct Case
    {
        int effect;
        int step;
        std::function<LedImage()> expected;
    };
    // The effects fall into groups. Codes 1–4 push the old page out as the new one comes in, so
    // before moves by -step as well. Codes 6–9 slide the new page over the old. Codes 10–13 reveal
    // rows or columns. Code 5 shows the page at once. For example, effect 1 at step 5 on a 16-wide
    // zone puts page at x = 11 and before at x = -5.
    const std::vector<Case> cases = {
        {1, 5, [&] { return shifted(page, w - 5, 0, shifted(before, -5, 0, blank)); }},
        {2, 5, [&] { return shifted(page, 5 - w, 0, shifted(before, 5, 0, blank)); }},
        {3, 3, [&] { return shifted(page, 0, h - 3, shifted(before, 0, -3, blank)); }},
        {4, 3, [&] { return shifted(page, 0, 3 - h, shifted(before, 0, 3, blank)); }},
        {5, 0, [&] { return page; }},
        {6, 5, [&] { return shifted(page, w - 5, 0, before); }},
        {7, 5, [&] { return shifted(page, 5 - w, 0, before); }},
        {8, 3, [&] { return shifted(page, 0, h - 3, before); }},
        {9, 3, [&] { return shifted(page, 0, 3 - h, before); }},
        {10, 3, [&] { return rowsFrom(before, page, 0, 3); }},
        {11, 3, [&] { return rowsFrom(before, page, h - 3, h); }},
        {12, 5, [&] { return columnsFrom(before, page, 0, 5); }},
        {13, 5, [&] { return columnsFrom(before, page, w - 5, w); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.effect);
        EXPECT_EQ(composeEntry(c.effect, before, page, c.step), c.expected());
        // effectSteps gives the step count that completes the entry; at that step the picture must
        // be exactly the page.
        const int steps = effectSteps(c.effect, w, h);
        EXPECT_EQ(composeEntry(c.effect, before, page, steps), page);
        // Effect 5 already shows the page at step 0, so it can pass only with zero steps, which is
        // why the step-0 check for before is skipped then.
        if (steps > 0) {
            EXPECT_EQ(composeEntry(c.effect, before, page, 0), before);
        }
    }
}

TEST(Effects, RandomStaysWithinTheListAndUnknownCodesFlip)
{
    std::set<int> seen;
    // 400 seeds must give only codes 1 to 13, and every one of them.
    for (uint32_t seed = 0; seed < 400; ++seed) {
        const int e = resolveEffect(kEffectRandom, seed);
        ASSERT_GE(e, 1);
        ASSERT_LE(e, 13);
        seen.insert(e);
    }
    EXPECT_EQ(seen.size(), 13u);
    // Codes outside the list, whether zero, negative or too large, fall back to flip.
    for (int code : {0, 15, 255, -1})
        EXPECT_EQ(resolveEffect(code, 7), kEffectFlip);
    EXPECT_EQ(effectName(14), QStringLiteral("随机"));
    EXPECT_EQ(effectName(6), QStringLiteral("从右向左移动"));
}

TEST(DecodeFrames, RowInterleavedTwoColoursAndShortData)
{
    // 20 columns: two bytes per row, the last four columns are never sent.
    LedImage f(20, 2);
    f.set(0, 0, LedImage::Red);
    f.set(9, 0, LedImage::Green);
    f.set(15, 1, LedImage::Yellow);
    f.set(17, 1, LedImage::Red);
    const QByteArray data = encodeFrames({f}, 2);
    // Rows are sent one after another. Each row holds its red bytes, then its green bytes, with
    // the leftmost LED in the top bit. Row 0 has red at x0, giving 80 00, and green at x9, giving
    // 00 40, the second bit of the second byte. In row 1, yellow at x15 sets bit 0 of the last
    // byte in both colours, giving 00 01 00 01.
    ASSERT_EQ(data.toHex(), QByteArray("80000040"
                                       "00010001"));
    LedImage expected = f;
    // x17 lies in columns 16 to 19, which are never sent, so it decodes dark.
    expected.set(17, 1, LedImage::Off);
    // The arguments are given as width, height, colour count and frame count.
    const auto frames = decodeFrames(data, 20, 2, 2, 1);
    ASSERT_EQ(frames.size(), 1u);
    EXPECT_EQ(frames[0], expected);

    // The same bytes read as one colour are twice as many rows.
    const auto red = decodeFrames(data, 16, 4, 1, 1);
    EXPECT_EQ(red[0].at(8 + 1, 1), LedImage::Red); // the green row of row 0
    // Missing bytes are dark; nothing is read beyond the data.
    const auto two = decodeFrames(data.left(3), 20, 2, 2, 2);
    ASSERT_EQ(two.size(), 2u);
    EXPECT_EQ(two[0].at(0, 0), LedImage::Red);
    EXPECT_EQ(two[0].at(15, 1), LedImage::Off);
    EXPECT_EQ(two[1], LedImage(20, 2));
    // A width of 0 gives no frames rather than an error.
    EXPECT_TRUE(decodeFrames(data, 0, 2, 1, 3).empty());
}

// Three pages sliding in from the right: 32 steps of 30 ms (speed 3), then
// two seconds standing; after the last page the program starts again.
TEST(Player, PageSequenceAndTiming)
{
    const int w = 32, h = 16;
    const std::vector<LedImage> pages = {bar(w, h, 0, 2), bar(w, h, 10, 3), bar(w, h, 25, 4)};
    SignBuilder b(w, h);
    b.addProgram(pages, 6, 3, 2);
    Player player(b.content(), kFriday8);
    ASSERT_TRUE(player.problems().isEmpty()) << player.problems().join(QLatin1Char('\n')).toStdString();
    const LedImage blank(w, h);
    struct Instant
    {
        qint64 ms;
        LedImage expected;
        int page;
        bool entering;
    };
    // Speed 3 steps every 30 ms, so 32 steps take 960 ms. Each page then stands 2000 ms, so pages
    // start at 0, 2960 and 5920, and the cycle lasts 8880 ms. For example, at 480 ms 16 steps have
    // been taken, so page 1 sits at x = 32 - 16.
    const std::vector<Instant> instants = {
        {0, blank, 1, true},
        {29, blank, 1, true},
        {30, shifted(pages[0], w - 1, 0, blank), 1, true},
        {480, shifted(pages[0], w - 16, 0, blank), 1, true},
        {960, pages[0], 1, false},
        {2959, pages[0], 1, false},
        {2960 + 300, shifted(pages[1], w - 10, 0, pages[0]), 2, true},
        {5000, pages[1], 2, false},
        {5920 + 960, pages[2], 3, false},
        {8879, pages[2], 3, false},
        // The program starts over: the zone is cleared before its first page.
        {8880 + 60, shifted(pages[0], w - 2, 0, blank), 1, true},
    };
    for (const Instant& at : instants) {
        SCOPED_TRACE(at.ms);
        // Hashes are compared so that a failure prints short strings rather than whole pictures.
        EXPECT_EQ(player.frameAt(at.ms).hash(), at.expected.hash());
        const PlayerStatus s = player.status();
        ASSERT_EQ(s.zones.size(), 1u);
        EXPECT_EQ(s.program, 1);
        EXPECT_EQ(s.zones[0].page, at.page);
        EXPECT_EQ(s.zones[0].entering, at.entering);
    }
    // Going back in time replays from the start.
    EXPECT_EQ(player.frameAt(480), shifted(pages[0], w - 16, 0, blank));
}

// One instant inside the entry of each effect class, and its duration.
TEST(Player, EffectClassesOnASmallZone)
{
    const int w = 16, h = 8;
    const LedImage p1 = pattern(w, h, LedImage::Red, 0), p2 = pattern(w, h, LedImage::Red, 2);
    struct Case
    {
        int effect;
        qint64 entryMs; // speed 1: 10 ms per step
        LedImage halfway;
    };
    // Horizontal entries take 16 steps (160 ms) and vertical or row ones take 8 (80 ms), while
    // effect 5 takes none. Each expected picture is the state after half the steps.
    const std::vector<Case> cases = {
        {5, 0, p2},
        {1, 160, shifted(p2, w / 2, 0, shifted(p1, -w / 2, 0, LedImage(w, h)))},
        {8, 80, shifted(p2, 0, h / 2, p1)},
        {10, 80, rowsFrom(p1, p2, 0, h / 2)},
        {13, 160, columnsFrom(p1, p2, w / 2, w)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.effect);
        SignBuilder b(w, h);
        b.addProgram({p1, p2}, c.effect, 1, 1);
        Player player(b.content(), kFriday8);
        const qint64 second = c.entryMs + 1000; // page 2 starts to enter here
        EXPECT_EQ(player.frameAt(second + c.entryMs / 2).hash(), c.halfway.hash());
        EXPECT_EQ(player.frameAt(second + c.entryMs).hash(), p2.hash());
        // Once the entry is done the page stands 1 s, so the next event is 1000 ms away.
        EXPECT_EQ(player.msToNextEvent(), 1000);
    }
}

TEST(Player, RandomEffectIsRepeatableAndNamed)
{
    const int w = 16, h = 8;
    SignBuilder b(w, h);
    // Stay 0 makes pages change often, so 20 s covers many random choices.
    b.addProgram({pattern(w, h, 1, 0), pattern(w, h, 1, 1), pattern(w, h, 1, 2)}, kEffectRandom, 1, 0);
    Player a(b.content(), kFriday8), c(b.content(), kFriday8);
    std::set<int> played;
    for (qint64 ms = 0; ms < 20000; ms += 37) {
        // Two players from the same content and start clock must give the same frames, so the
        // random choice is reproducible.
        ASSERT_EQ(a.frameAt(ms), c.frameAt(ms));
        const PlayerStatus status = a.status();
        const ZoneStatus* z = status.mainZone();
        ASSERT_NE(z, nullptr);
        // The status keeps the stored code separately from the resolved effect actually played.
        EXPECT_EQ(z->effectCode, kEffectRandom);
        played.insert(z->effect);
    }
    EXPECT_GT(played.size(), 3u);
    EXPECT_TRUE(a.status().line().contains(QStringLiteral("（随机）")));
}

TEST(Player, FixedPageStandsAndSpeedFollowsTheCardClass)
{
    const int w = 16, h = 8;
    const LedImage p1 = bar(w, h, 0, 1), p2 = bar(w, h, 8, 1);
    SignBuilder fixed(w, h);
    // Stay 255 keeps the first page standing, so an hour later page 1 is still shown.
    fixed.addProgram({p1, p2}, 5, 3, 255);
    Player player(fixed.content(), kFriday8);
    EXPECT_EQ(player.frameAt(3600 * 1000), p1);
    EXPECT_EQ(player.status().zones[0].page, 1);

    // Speed 3 is sent as 3 to an A card and as 4 to a B card; both step every 30 ms.
    for (const QString& card : {QStringLiteral("A类卡"), QStringLiteral("B类卡")}) {
        SCOPED_TRACE(card.toStdString());
        SignBuilder b(w, h, 0, card);
        b.addProgram({p1}, 6, 3, 1);
        Player p(b.content(), kFriday8);
        // At 29 ms nothing has entered; at 30 ms the first column has; after 16 steps (480 ms) the
        // 16-wide page is in place.
        EXPECT_EQ(p.frameAt(29), LedImage(w, h));
        EXPECT_EQ(p.frameAt(30), shifted(p1, w - 1, 0, LedImage(w, h)));
        EXPECT_EQ(p.frameAt(16 * 30), p1);
    }
}

TEST(Player, PlayModeSecondsAndClearFirst)
{
    const int w = 16, h = 8;
    const LedImage a = bar(w, h, 0, 2), bb = bar(w, h, 4, 2);
    SignBuilder b(w, h);
    // A play mode of 5 makes program 1 last five seconds whatever its pages take.
    b.addProgram({a}, 5, 1, 1).playMode = 5; // five seconds, whatever its pages take
    ProgramRecord& second = b.addProgram({bb}, 6, 1, 1);
    second.zone(1).zoneClearFirst = 0; // enters over what program 1 left
    Player player(b.content(), kFriday8);
    EXPECT_EQ(player.frameAt(4999), a);
    EXPECT_EQ(player.status().program, 1);
    // Speed 1 steps every 10 ms, so 30 ms into program 2 three columns of bb stand over a.
    EXPECT_EQ(player.frameAt(5000 + 30), shifted(bb, w - 3, 0, a));
    EXPECT_EQ(player.status().program, 2);
    // Program 2 plays its one page once (0.16 s in, 1 s standing), then program 1 again.
    EXPECT_EQ(player.frameAt(5000 + 1160), a);
    EXPECT_EQ(player.status().program, 1);
}

namespace {

// Program 2 of two plays only on Mondays 08:00 to 09:00 in December 2026.
SignContent scheduledContent()
{
    const LedImage a = bar(16, 8, 0, 1), bb = bar(16, 8, 8, 1);
    SignBuilder b(16, 8);
    b.addProgram({a}, 5, 1, 1);
    ProgramRecord& p = b.addProgram({bb}, 5, 1, 1);
    p.timedPlay = 1;
    p.startDate = QStringLiteral("2026-12-01");
    p.endDate = QStringLiteral("2026-12-31");
    // The first weekday entry is Monday; only it is set.
    p.weekdays = {1, 0, 0, 0, 0, 0, 0};
    // Slot 2 covers 08:00–09:00 and slot 4 runs over midnight; the timed program may play in
    // either.
    p.slotStart[2] = QStringLiteral("08:00:00");
    p.slotStop[2] = QStringLiteral("09:00:00");
    p.slotStart[4] = QStringLiteral("23:00:00");
    p.slotStop[4] = QStringLiteral("01:00:00"); // over midnight
    return b.content();
}

} // namespace

TEST(Schedule, DatesWeekdaysAndSlots)
{
    const SignContent content = scheduledContent();
    // programs[1] is the timed program; its stored index is parsed as the card would read it.
    const auto index = parseProgramIndex(content.programs[1].index, 16, 8);
    ASSERT_TRUE(index);
    struct Case
    {
        QDateTime when;
        bool plays;
    };
    const std::vector<Case> cases = {
        {QDateTime(QDate(2026, 12, 14), QTime(8, 30)), true},    // Monday in the slot
        {QDateTime(QDate(2026, 12, 14), QTime(9, 0, 59)), true}, // the stop minute counts
        {QDateTime(QDate(2026, 12, 14), QTime(9, 1)), false},
        {QDateTime(QDate(2026, 12, 14), QTime(7, 59)), false},
        {QDateTime(QDate(2026, 12, 11), QTime(8, 30)), false}, // Friday
        {QDateTime(QDate(2026, 11, 30), QTime(8, 30)), false}, // Monday before the start date
        {QDateTime(QDate(2027, 1, 4), QTime(8, 30)), false},   // Monday after the end date
        {QDateTime(QDate(2026, 12, 14), QTime(23, 30)), true},
        {QDateTime(QDate(2026, 12, 14), QTime(0, 30)), true}, // after midnight, same weekday rule
        {QDateTime(QDate(2026, 12, 14), QTime(1, 2)), false},
    };
    // A program plays only when the date is in range, the weekday is allowed and the time falls in
    // some slot, with the stop minute included.
    for (const Case& c : cases)
        EXPECT_EQ(index->playsAt(c.when), c.plays) << c.when.toString().toStdString();
}

// The card reads each field from the byte the documented layout gives it
// (the frame is typed from docs/protocol.md, not built by the host's writer).
TEST(IndexReader, ReadsEveryFieldFromItsDocumentedByte)
{
    // The width and height given are 0; every expectation below concerns fields read from the
    // bytes.
    const auto index = parseProgramIndex(dotsign::test::documentedIndexBytes(), 0, 0);
    ASSERT_TRUE(index);
    EXPECT_EQ(index->layoutTemplate, 3);
    EXPECT_EQ(index->zoneCount, 4);
    EXPECT_EQ(index->programCount, 2);
    EXPECT_EQ(index->programNumber, 1);
    EXPECT_EQ(index->lastClockSlot, 4);
    // The value has distinct high and low bytes, so reading them in the wrong order shows.
    EXPECT_EQ(index->playMode, 0x1234);
    EXPECT_TRUE(index->timedPlay);
    // Years are held as read from their byte (9, 31), not as full years.
    EXPECT_EQ(std::tuple(index->startYear, index->startMonth, index->startDay), std::tuple(9, 5, 5));
    EXPECT_EQ(std::tuple(index->endYear, index->endMonth, index->endDay), std::tuple(31, 12, 30));
    EXPECT_EQ(index->weekdays, (std::array<int, 7>{1, 0, 1, 0, 1, 1, 0}));
    const int expectedSlots[5][4] = {
        {8, 0, 17, 30}, {9, 15, 18, 5}, {10, 30, 19, 10}, {11, 45, 20, 20}, {23, 59, 21, 40}};
    for (size_t i = 0; i < 5; ++i) {
        const TimeSlot& t = index->timeSlots[i];
        EXPECT_EQ(
            std::tuple(t.startHour, t.startMinute, t.stopHour, t.stopMinute),
            std::tuple(expectedSlots[i][0], expectedSlots[i][1], expectedSlots[i][2], expectedSlots[i][3]))
            << "slot " << i + 1;
    }
    struct Zone
    {
        int flag, type, x, y, width, height, infoHeight, effect, speedByte, stay, clearFirst, fixedTextLength;
        int font, fontSize, colour, clockStyle, infoY, weekPos, timePos, clockOptions, yearFormat, multiLine;
    };
    // Zone 4's x of 520 does not fit in one byte, so a position read from a single byte would fail
    // here.
    const Zone zones[4] = {
        {1, 1, 8, 5, 64, 96, 128, 1, 4, 21, 1, 0, 0, 0, 1, 0, 10, 20, 16, 14, 0, 0},
        {1, 0, 16, 6, 72, 104, 136, 2, 8, 22, 0, 4, 1, 1, 2, 1, 11, 21, 17, 126, 1, 1},
        {0, 2, 24, 7, 80, 112, 144, 13, 21, 23, 1, 2, 2, 2, 3, 2, 12, 22, 18, 254, 1, 0},
        {1, 1, 520, 8, 88, 120, 152, 14, 41, 24, 0, 8, 3, 5, 1, 3, 13, 23, 19, 2, 0, 1},
    };
    for (int s = 1; s <= 4; ++s) {
        SCOPED_TRACE(::testing::Message() << "slot " << s);
        const IndexZone& z = index->zone(s);
        const Zone& w = zones[s - 1];
        EXPECT_EQ(std::tuple(z.flag, z.type, z.x, z.y, z.width, z.height, z.infoHeight),
                  std::tuple(w.flag, w.type, w.x, w.y, w.width, w.height, w.infoHeight));
        EXPECT_EQ(std::tuple(z.effect, z.speedByte, z.stay, z.clearFirst, z.fixedTextLength),
                  std::tuple(w.effect, w.speedByte, w.stay, w.clearFirst, w.fixedTextLength));
        EXPECT_EQ(std::tuple(z.font, z.fontSize, z.colour, z.clockStyle, z.infoY),
                  std::tuple(w.font, w.fontSize, w.colour, w.clockStyle, w.infoY));
        EXPECT_EQ(std::tuple(z.weekPos, z.timePos, z.clockOptions, z.clockYearFormat, z.clockMultiLine),
                  std::tuple(w.weekPos, w.timePos, w.clockOptions, w.yearFormat, w.multiLine));
    }
    // Reads the position of one clock element of one zone slot.
    const auto at = [&](int slot, ClockElement e) { return index->zone(slot).clock[static_cast<size_t>(e)]; };
    EXPECT_EQ(std::pair(at(1, ClockYear).x, at(1, ClockYear).y), std::pair(258, 1));
    EXPECT_EQ(std::pair(at(2, ClockHour).x, at(2, ClockHour).y), std::pair(300, 9));
    EXPECT_EQ(std::pair(at(4, ClockWeek).x, at(4, ClockWeek).y), std::pair(7, 3));
    // Zone 2's minute position is all zero in the documented bytes and must stay so.
    EXPECT_EQ(std::pair(at(2, ClockMinute).x, at(2, ClockMinute).y), std::pair(0, 0));
}

TEST(Schedule, PlayerSkipsProgramsOutsideTheirTime)
{
    const SignContent content = scheduledContent();
    std::set<int> friday, monday;
    Player f(content, kFriday8);
    Player m(content, QDateTime(QDate(2026, 12, 14), QTime(8, 0)));
    // Sampling every 250 ms over 20 s catches each program played in that time.
    for (qint64 ms = 0; ms < 20000; ms += 250) {
        f.frameAt(ms);
        m.frameAt(ms);
        friday.insert(f.status().program);
        monday.insert(m.status().program);
    }
    EXPECT_EQ(friday, std::set<int>({1}));
    EXPECT_EQ(monday, std::set<int>({1, 2}));

    // Nothing allowed to play: the sign stays dark and says so.
    SignContent none = content;
    // Removing program 1 leaves only the Monday program, which cannot play on a Friday.
    none.programs.removeFirst();
    Player dark(none, kFriday8);
    EXPECT_EQ(dark.frameAt(5000), LedImage(16, 8));
    // Program 0 stands for no program playing.
    EXPECT_EQ(dark.status().program, 0);
    EXPECT_TRUE(dark.status().line().startsWith(QStringLiteral("无节目播放")));
}

// The clock of the worked example: style 0, every element, one line at 16
// LEDs: year at 0, month 40, day 64, weekday 112, hour 136, minute 160, second 184.
TEST(ClockZone, DigitsAtTheWorkedExamplePositions)
{
    const int w = 208, h = 16;
    SignBuilder b(w, h);
    ProgramRecord& p = b.addProgram({LedImage(w, h)}, 5, 1, 1);
    ZoneRecord& z = p.zone(1);
    z.zoneType = ZoneClock;
    z.zoneFontSize = 1;
    // Sets bits 2 through 128 and leaves bit 1 clear.
    z.clockOptions = 128 + 64 + 32 + 16 + 8 + 4 + 2;
    z.clockYearX = 0, z.clockMonthX = 40, z.clockDayX = 64, z.clockWeekX = 112;
    z.clockHourX = 136, z.clockMinuteX = 160, z.clockSecondX = 184;
    Player player(b.content(), QDateTime(QDate(2026, 12, 11), QTime(8, 6, 1)));

    // One element's expected cell: the digits drawn at size 16, not bold, in red. A digit is 8
    // wide, so the year needs 32.
    auto cell = [](const QString& digits, int width) {
        LedImage img(width, 16);
        drawClockDigits(img, 0, 0, digits, 16, false, LedImage::Red);
        return img;
    };
    LedImage frame = player.frameAt(0);
    struct Element
    {
        int x;
        LedImage expected;
    };
    LedImage friday(16, 16);
    // Weekday 5 is drawn for the Friday of the start clock.
    drawWeekday(friday, 0, 0, 5, 16, false, LedImage::Red);
    const std::vector<Element> elements = {
        {0, cell(QStringLiteral("2026"), 32)}, {40, cell(QStringLiteral("12"), 16)},
        {64, cell(QStringLiteral("11"), 16)},  {112, friday},
        {136, cell(QStringLiteral("08"), 16)}, {160, cell(QStringLiteral("06"), 16)},
        {184, cell(QStringLiteral("01"), 16)}};
    LedImage all(w, h);
    for (const Element& e : elements) {
        SCOPED_TRACE(e.x);
        EXPECT_EQ(frame.copy(e.x, 0, e.expected.width, 16), e.expected);
        // Each expected cell is lit, so a match is not just blank against blank.
        EXPECT_NE(e.expected, LedImage(e.expected.width, 16));
        all.blit(e.expected, e.x, 0);
    }
    // Blitting every cell onto a dark image must give the whole frame, so nothing is lit outside
    // the cells.
    EXPECT_EQ(frame, all); // nothing lit between the elements
    // A second later only the seconds have changed.
    const LedImage later = player.frameAt(1000);
    EXPECT_EQ(later.copy(184, 0, 16, 16), cell(QStringLiteral("02"), 16));
    // Every column before the seconds' cell, 0 to 183, is unchanged.
    EXPECT_EQ(later.copy(0, 0, 184, 16), frame.copy(0, 0, 184, 16));
}

TEST(ClockZone, SizesFineAndBoldStayInTheirCells)
{
    for (int size : {12, 16, 32})
        for (bool bold : {false, true}) {
            SCOPED_TRACE(size * 10 + bold);
            LedImage img(size * 6, size + 4);
            drawClockDigits(img, size / 2, 2, QStringLiteral("0123456789"), size, bold, LedImage::Green);
            for (int y = 0; y < img.height; ++y)
                for (int x = 0; x < img.width; ++x) {
                    // Ten digits of width size/2 fill 5 × size columns starting at size/2. For
                    // example, at size 12 they fill columns 6 to 65 and rows 2 to 13.
                    const bool inCells = x >= size / 2 && x < size / 2 + 5 * size && y >= 2 && y < 2 + size;
                    if (!inCells) {
                        ASSERT_EQ(img.at(x, y), LedImage::Off) << x << "," << y;
                    }
                }
            // Each digit differs from every other.
            std::set<QString> shapes;
            for (int d = 0; d < 10; ++d)
                shapes.insert(img.copy(size / 2 + d * size / 2, 2, size / 2, size).hash());
            EXPECT_EQ(shapes.size(), 10u);
        }
    EXPECT_EQ(clockColour(3, 2), LedImage::Yellow);
    EXPECT_EQ(clockColour(3, 1), LedImage::Red);
}

TEST(SignSettings, BrightnessSwitchesAtTheStoredTime)
{
    SignBuilder b(16, 8);
    b.addProgram({bar(16, 8, 0, 1)});
    SignContent content = b.content();
    // 150 from 07:00 and 20 from 19:00.
    content.brightness = BrightnessSchedule{7, 0, 19, 0, 150, 20};
    Player player(content, QDateTime(QDate(2026, 12, 11), QTime(18, 59, 58)));
    EXPECT_EQ(player.brightnessLevel(), 150);
    // 18:59:58 plus 1999 ms is still before 19:00; the next millisecond reaches it.
    player.tick(1999);
    EXPECT_EQ(player.brightnessLevel(), 150);
    player.tick(1);
    EXPECT_EQ(player.brightnessLevel(), 20);
    // The brightness follows the newly set clock at once: 06:59:59 is still in the dim period, and
    // 1000 ms later 07:00 brings 150.
    player.setClockAtStart(QDateTime(QDate(2026, 12, 12), QTime(6, 59, 59)));
    EXPECT_EQ(player.brightnessLevel(), 20);
    player.tick(1000);
    EXPECT_EQ(player.brightnessLevel(), 150);
    EXPECT_TRUE(player.status().line().contains(QStringLiteral("亮度150")));
}

TEST(SignSettings, PowerTimerPowerAndPause)
{
    const LedImage a = bar(16, 8, 0, 1);
    SignBuilder b(16, 8);
    b.addProgram({a, bar(16, 8, 8, 1)}, 5, 1, 1);
    SignContent content = b.content();
    // The sign is lit from 07:00 to 22:00.
    content.powerTimer = PowerTimer{7, 0, 22, 0};
    Player player(content, QDateTime(QDate(2026, 12, 11), QTime(21, 59, 59)));
    EXPECT_TRUE(player.isLit());
    EXPECT_EQ(player.frame(), a);
    // One second takes the clock from 21:59:59 to 22:00, when the frame goes dark and the status
    // starts with the off word.
    player.tick(1000);
    EXPECT_FALSE(player.isLit());
    EXPECT_EQ(player.frame(), LedImage(16, 8));
    EXPECT_EQ(player.status().line().left(2), QStringLiteral("关机"));

    Player on(b.content(), kFriday8);
    on.setPaused(true);
    // While paused, time does not move the zone, so 5000 ms later page 1 is still shown.
    EXPECT_EQ(on.frameAt(5000), a); // frozen on page 1
    // step moves on by one event even while paused; with effect 5 that event puts page 2 in place
    // at once.
    on.step();                      // one event on: page 2 is in place
    EXPECT_EQ(on.frame(), bar(16, 8, 8, 1));
    on.setPaused(false);
    on.setPowerOn(false);
    // Powered off, the frame is dark whatever page would be playing.
    EXPECT_EQ(on.frameAt(9000), LedImage(16, 8));
}

TEST(SignSettings, FlowingBorderRunsRoundTheEdge)
{
    SignBuilder b(16, 8);
    b.addProgram({LedImage(16, 8)});
    SignContent content = b.content();
    content.border = true;
    Player player(content, kFriday8);
    const LedImage f0 = player.frameAt(0);
    // At 0 ms the first four top-edge LEDs are lit red and the next is dark.
    EXPECT_EQ(f0.at(0, 0), LedImage::Red);
    EXPECT_EQ(f0.at(3, 0), LedImage::Red);
    EXPECT_EQ(f0.at(4, 0), LedImage::Off);
    EXPECT_EQ(f0.at(5, 4), LedImage::Off); // inside stays dark
    const LedImage f1 = player.frameAt(50);
    // By 50 ms the lit run has moved along the top edge, leaving (0,0) dark and lighting (4,0).
    EXPECT_EQ(f1.at(0, 0), LedImage::Off);
    EXPECT_EQ(f1.at(4, 0), LedImage::Red);
}

TEST(Player, DamagedContentNeverCrashes)
{
    SignBuilder b(16, 8);
    b.addProgram({bar(16, 8, 0, 1)});
    SignContent content = b.content();
    StoredProgram broken;
    // An index of 100 bytes of 0xFF that cannot describe a valid program.
    broken.index = QByteArray(100, '\xff');
    content.programs.append(broken);
    StoredProgram shortData = content.programs[0];
    shortData.data.chop(10);
    // Index byte 33 claims 255 pages while the data is 10 bytes short.
    shortData.index[33] = char(0xff); // 255 pages claimed
    content.programs.append(shortData);
    Player player(content, kFriday8);
    // One problem for each damaged program; the good program still plays.
    EXPECT_EQ(player.problems().size(), 2);
    // Thirty seconds sampled every 500 ms must run through both damaged programs without a crash.
    for (qint64 ms = 0; ms < 30000; ms += 500)
        player.frameAt(ms);

    SignContent empty;
    // Content with no programs and an invalid clock gives a null frame and reports a problem.
    Player nothing(empty, QDateTime());
    EXPECT_TRUE(nothing.frameAt(1000).isNull());
    EXPECT_FALSE(nothing.problems().isEmpty());
}

// The sample sign at chosen instants, pinned: a change in any effect, the
// timing, the digit font or the frame decoding shows up here. (Recreate the
// table only after looking at the recording: dotsign-cli play on
// tests/data/sim/sample.kv.)
TEST(Player, SampleSignGoldenFrames)
{
    Player player(sampleSign().content(), kFriday8);
    const std::vector<std::pair<qint64, const char*>> golden = {
        {0, "7fa08d122f63"},    {320, "d5461bc1cc7b"},  {1000, "b0c4d80c0d9c"}, {2000, "6cadb4dfdcea"},
        {3300, "7013286961bb"}, {4000, "76d80d76bb22"}, {5500, "9e87da83f61a"}, {9000, "3c8e1ba89c57"},
    };
    // Each hash is compared as a fixed string at its instant; the strings themselves carry no
    // meaning to check.
    for (const auto& [ms, hash] : golden)
        EXPECT_EQ(player.frameAt(ms).hash(), QString::fromLatin1(hash)) << ms;
}

// Settings the card takes while it plays act on what is playing: the
// programs neither restart nor stop.
TEST(SignSettings, SettingsSentWhilePlayingActWithoutARestart)
{
    const LedImage a = bar(16, 8, 0, 1);
    SignBuilder b(16, 8);
    b.addProgram({a, bar(16, 8, 8, 1)}, 5, 1, 1);
    Player player(b.content(), kFriday8);
    // Effect 5 shows page 1 at once, and it stands 1 s, so at 1500 ms page 2 stands.
    player.tick(1500); // page 2 stands
    const LedImage page2 = player.frame();
    ASSERT_NE(page2, a);

    SignContent sent = b.content();
    sent.brightness = BrightnessSchedule{7, 0, 19, 0, 90, 20};
    sent.border = true;
    // Applying settings keeps the elapsed time, so playback goes on from 1500 ms instead of
    // restarting.
    player.applySettings(sent);
    EXPECT_EQ(player.elapsedMs(), 1500);
    EXPECT_EQ(player.brightnessLevel(), 90);
    EXPECT_EQ(player.frame().at(0, 0), LedImage::Red) << "the border runs";
    EXPECT_EQ(player.frame().at(5, 4), page2.at(5, 4)) << "the page stays";

    // Power and pause follow the frames; a window's own pause is kept while
    // the card's state does not change.
    player.setPaused(true);
    player.applySettings(sent);
    EXPECT_TRUE(player.isPaused());
    sent.powerOn = false;
    // Power off from the card darkens the sign.
    player.applySettings(sent);
    EXPECT_FALSE(player.isLit());
    sent.powerOn = true;
    sent.paused = true;
    // A change in the card's paused flag does take effect: turning it on pauses, and turning it
    // off later resumes.
    player.applySettings(sent);
    EXPECT_TRUE(player.isLit());
    EXPECT_TRUE(player.isPaused());
    sent.paused = false;
    player.applySettings(sent);
    EXPECT_FALSE(player.isPaused());

    // A clock set moves the card's clock from now on.
    player.setClock(QDateTime(QDate(2009, 5, 10), QTime(8, 6, 1)));
    EXPECT_EQ(player.clock(), QDateTime(QDate(2009, 5, 10), QTime(8, 6, 1)));
    player.tick(1000);
    EXPECT_EQ(player.clock(), QDateTime(QDate(2009, 5, 10), QTime(8, 6, 2)));
}
