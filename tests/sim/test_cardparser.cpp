// The card's reading of the line: frames by their fixed layouts, noise skipped.

#include "protocol/frames.h"
#include "protocol/programframes.h"
#include "sim/cardparser.h"
#include "support_screens.h"

#include <gtest/gtest.h>

using namespace dotsign;
using dotsign::test::screenOf;

namespace {

// One frame as the host's frame writers build it, with the kind the parser must give it; name
// labels any failure.
struct KindCase
{
    const char* name;
    QByteArray frame;
    CardFrameKind kind;
};

// Builds one frame of each kind the parser knows. The index frame needs a screen with readable
// dates, which screenOf gives. The unit test frame appears twice, addressed and broadcast, and
// both must parse as UnitTest. The comm test probe instead splits into CommTest and CommTestAll by
// address.
std::vector<KindCase> everyFrame()
{
    const QString b = QStringLiteral("B类卡");
    const ScreenRecord screen = screenOf(1);
    FrameBuffer buffer;
    // The result is dereferenced unchecked, so this relies on screenOf's program 1 producing an
    // index frame.
    const QByteArray index = *programIndexFrame(buffer, screen, 0, 1);
    setDataBlock(buffer, 1, 2, QByteArray(kBlockDataSize, 'S')); // data that looks like tags
    const QByteArray block = dataBlockFrame(buffer, 1);
    const QByteArray end = endOfProgramFrame(buffer, 1);
    return {
        {"power", powerFrame(1, 1), CardFrameKind::Power},
        {"pause", pauseFrame(1, 1), CardFrameKind::Pause},
        {"border", borderFrame(1, kBorderOn), CardFrameKind::Border},
        {"brightness", lightFrame(1, 7, 0, 19, 0, 200, 200), CardFrameKind::Light},
        {"clock", timerFrame(1, QDateTime(QDate(2009, 5, 10), QTime(8, 6, 1)), 7, 0, 22, 30),
         CardFrameKind::Timer},
        {"settings", screenSettingsFrame(screen, HardwareSettings{}), CardFrameKind::ScreenSettings},
        {"index", index, CardFrameKind::ProgramIndex},
        {"block", block, CardFrameKind::DataBlock},
        {"end", end, CardFrameKind::EndOfProgram},
        {"read settings", readSettingsRequest(1), CardFrameKind::ReadSettings},
        {"comm test", commTestProbe(1, b), CardFrameKind::CommTest},
        {"comm test all", commTestProbe(kBroadcastAddress, b), CardFrameKind::CommTestAll},
        {"discovery", discoveryProbe(), CardFrameKind::Discovery},
        {"unit test", unitTestFrame(1, b), CardFrameKind::UnitTest},
        {"unit test all", unitTestFrame(kBroadcastAddress, b), CardFrameKind::UnitTest},
    };
}

// Feeds bytes to one parser in chunks of `piece`, the last of which may be shorter, passing each
// chunk's start offset. For example, 17 bytes in pieces of 7 go in at offsets 0, 7 and 14 with
// sizes 7, 7 and 3. The parser keeps its state across chunks. Nothing is flushed, so an unfinished
// frame at the end is not returned.
std::vector<CardFrame> feedInPieces(const QByteArray& bytes, int piece)
{
    CardParser parser;
    std::vector<CardFrame> out;
    for (int i = 0; i < bytes.size(); i += piece)
        for (CardFrame& f : parser.feed(bytes.mid(i, piece), i))
            out.push_back(std::move(f));
    return out;
}

} // namespace

TEST(CardParser, RecognisesEveryFrameWholeAndBytewise)
{
    for (const KindCase& c : everyFrame()) {
        // Whole, one byte at a time, and in sevens, so the parser must resume in the middle of a
        // frame at uneven points.
        for (int piece : {int(c.frame.size()), 1, 7}) {
            const auto frames = feedInPieces(c.frame, piece);
            // Exactly one frame: no garbage before it and no frame split in two.
            ASSERT_EQ(frames.size(), 1u) << c.name << " in pieces of " << piece;
            EXPECT_EQ(frames[0].kind, c.kind) << c.name;
            EXPECT_EQ(frames[0].bytes, c.frame) << c.name;
        }
    }
}

TEST(CardParser, BackToBackFramesAndNoiseBetweenThem)
{
    QByteArray stream;
    std::vector<CardFrameKind> expected;
    for (const KindCase& c : everyFrame()) {
        // Two noise bytes before every frame, so the expected kinds alternate Garbage and frame.
        stream += QByteArray("\x01\x02", 2) + c.frame;
        expected.push_back(CardFrameKind::Garbage);
        expected.push_back(c.kind);
    }
    // Pieces of 3 cut both noise and frames at varying offsets.
    for (int piece : {int(stream.size()), 3}) {
        const auto frames = feedInPieces(stream, piece);
        std::vector<CardFrameKind> kinds;
        for (const CardFrame& f : frames) // noise may come out in several runs
            if (kinds.empty() || f.kind != CardFrameKind::Garbage || kinds.back() != CardFrameKind::Garbage)
                kinds.push_back(f.kind);
        EXPECT_EQ(kinds, expected) << "pieces of " << piece;
    }
}

TEST(CardParser, AWrongFixedByteMakesTheFrameNoise)
{
    struct Case
    {
        const char* name;
        QByteArray frame;
        int offset;
    };
    const Case cases[] = {
        {"power trailer", powerFrame(1, 1), 16},
        {"pause with two different states", pauseFrame(1, 1), 9},
        {"border run of FE", borderFrame(1, kBorderOn), 11},
        {"settings constant 0x02", screenSettingsFrame(ScreenRecord{}, HardwareSettings{}), 15},
        {"end marker", QByteArray::fromHex("FFFEFDFCFBFAFF010103"), 3},
    };
    for (const Case& c : cases) {
        QByteArray bad = c.frame;
        // XOR with 0x40 changes the fixed byte at that offset, so it no longer matches the layout.
        // A good power frame follows so the test can also check that the parser finds its way
        // back.
        bad[c.offset] = static_cast<char>(bad[c.offset] ^ 0x40);
        CardParser parser;
        auto frames = parser.feed(bad + powerFrame(1, 0), 0);
        // flush hands over any bytes the parser still holds as pending, so leftovers of the broken
        // frame are counted too.
        for (CardFrame& f : parser.flush())
            frames.push_back(f);
        ASSERT_FALSE(frames.empty()) << c.name;
        EXPECT_EQ(frames.front().kind, CardFrameKind::Garbage) << c.name;
        EXPECT_EQ(frames.back().kind, CardFrameKind::Power)
            << c.name << ": the next good frame is still found";
        EXPECT_EQ(frames.back().bytes, powerFrame(1, 0)) << c.name;
    }
}

TEST(CardParser, IncompleteFrameWaitsAndFlushGivesItUp)
{
    CardParser parser;
    // The power frame has a byte at offset 16, so it is at least 17 bytes long and its first 10
    // bytes cannot make a frame; the parser returns nothing and waits.
    EXPECT_TRUE(parser.feed(powerFrame(1, 1).left(10), 0).empty());
    EXPECT_TRUE(parser.hasPending());
    const auto given = parser.flush();
    ASSERT_EQ(given.size(), 1u);
    EXPECT_EQ(given[0].kind, CardFrameKind::Garbage);
    // All 10 held bytes come back together as one Garbage frame.
    EXPECT_EQ(given[0].bytes.size(), 10);
    EXPECT_FALSE(parser.hasPending());
    // After the flush the parser starts clean, so a whole frame right after it parses alone.
    EXPECT_EQ(parser.feed(powerFrame(1, 1), 0).size(), 1u);
}

TEST(CardParser, ByteTimesMarkFirstAndLastByte)
{
    CardParser parser;
    const QByteArray f = readSettingsRequest(1);
    // One time per byte of the request; the frame carries the first and the last of them.
    const std::vector<qint64> times = {100, 200, 300, 400, 500};
    const auto frames = parser.feed(f, 0, times);
    ASSERT_EQ(frames.size(), 1u);
    EXPECT_EQ(frames[0].firstByteUs, 100);
    EXPECT_EQ(frames[0].lastByteUs, 500);
}
