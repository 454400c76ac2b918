// The program frames and the shared frame buffer's carry-over.

#include "protocol/frames.h"
#include "protocol/programframes.h"
#include "support/documentedindex.h"

#include <gtest/gtest.h>

using namespace dotsign;

namespace {

// Turns spaced hex text into bytes; QByteArray::fromHex skips the spaces as invalid characters, so
// "08 00" gives two bytes.
QByteArray hex(const char* text)
{
    return QByteArray::fromHex(QByteArray(text));
}

// Reads the byte as unsigned, so values above 0x7F compare as 128..255 and not as negative chars.
uint8_t byteAt(const QByteArray& f, int i)
{
    return static_cast<uint8_t>(f.at(i));
}

// A screen with one program of the given zones, all other fields at defaults.
ScreenRecord screenWithProgram()
{
    ScreenRecord s;
    // The card class decides how zone speeds are written; the tests below expect the B-card rule
    // unless they change this field.
    s.cardModel = QStringLiteral("B类卡");
    s.programCount = 1;
    ProgramRecord& p = s.program(1);
    p.startDate = QStringLiteral("2009-05-05");
    p.endDate = QStringLiteral("2010-12-31");
    // Every one of the five slots gets 08:00:00 to 17:30:00, which the layout test finds as 08 00
    // and 11 1E (17 and 30) in the frame.
    for (size_t i = 0; i < 5; ++i) {
        p.slotStart[i] = QStringLiteral("08:00:00");
        p.slotStop[i] = QStringLiteral("17:30:00");
    }
    return s;
}

} // namespace

TEST(ProgramFrames, ProgramIndexLayout)
{
    ScreenRecord s = screenWithProgram();
    ProgramRecord& p = s.program(1);
    p.layoutTemplate = 4;
    p.zoneCount = 3;
    p.playMode = 300;
    p.zone(1).zoneType = ZoneClock;
    p.zone(3).zoneType = ZoneClock;
    p.zone(1).zoneSpeed = 3;
    p.zone(2).zoneWidth = 100; // 100 / 8 = 12
    p.zone(2).zoneX = 64;
    p.zone(4).zoneInfoHeight = 48;
    p.zone(2).clockFixedText = QStringLiteral("今天"); // four GBK bytes
    p.zone(2).clockHourX = 300;
    p.zone(2).clockHourY = 9;

    FrameBuffer b;
    // The screen overload is given address 0x01, which ends both the 8-byte header and the 8-byte
    // trailer.
    const auto f = programIndexFrame(b, s, 0, 0x01);
    ASSERT_TRUE(f.has_value());
    ASSERT_EQ(f->size(), kProgramIndexLength);
    EXPECT_EQ(f->left(8), hex("53 4E 44 44 41 54 FE 01"));
    // The trailer starts at 244 and is 8 bytes long, so the whole frame is 252 bytes.
    EXPECT_EQ(f->mid(244), hex("53 4E 44 44 45 4E FE 01"));
    EXPECT_EQ(byteAt(*f, 8), 4);
    EXPECT_EQ(byteAt(*f, 44), 0x01);
    // The play mode 300 is 0x12C; this byte holds its low byte, 0x2C.
    EXPECT_EQ(byteAt(*f, 61), 0x2C);
    // Zone 1's speed of 3 is written as 4 for a B card.
    EXPECT_EQ(byteAt(*f, 49), 4) << "B and C cards count speeds from 1";
    EXPECT_EQ(byteAt(*f, 26), 12);
    EXPECT_EQ(byteAt(*f, 18), 8);
    EXPECT_EQ(byteAt(*f, 36), 6);
    EXPECT_EQ(byteAt(*f, 154), 3);
    EXPECT_EQ(byteAt(*f, 103), 4);
    // Each date is written as year minus 2000, month and day, one byte each: 2009-05-05 gives 09
    // 05 05 and 2010-12-31 gives 0A 0C 1F.
    EXPECT_EQ(f->mid(63, 6), hex("09 05 05 0A 0C 1F"));
    EXPECT_EQ(f->mid(76, 2), hex("08 00"));
    EXPECT_EQ(f->mid(86, 2), hex("11 1E"));
    EXPECT_EQ(byteAt(*f, 150), 3);
    EXPECT_EQ(byteAt(*f, 151), 3);
    EXPECT_EQ(byteAt(*f, 152), 1);
    EXPECT_EQ(byteAt(*f, 155), 0);
    // Hour element (e = 3) of slot 2: X high, X low, Y.
    const int p32 = 160 + 12 * 3 + 1;
    // Hour X of 300 is split as 300 = 1 * 256 + 44: the high byte 1 comes first and the low byte
    // 44 sits four bytes on, with Y (9) four bytes further.
    EXPECT_EQ(byteAt(*f, p32), 1);
    EXPECT_EQ(byteAt(*f, p32 + 4), 44);
    EXPECT_EQ(byteAt(*f, p32 + 8), 9);

    // The same buffer is reused; with the A card model the speed byte keeps the zone's 3
    // unchanged.
    s.cardModel = QStringLiteral("A类卡");
    EXPECT_EQ(byteAt(*programIndexFrame(b, s, 0, 0x01), 49), 3) << "A cards take the speed as is";
}

// Every field at the byte the documented layout gives it: the whole frame
// against a table typed from docs/protocol.md, not from the offsets the
// writer and the card's reader share.
TEST(ProgramFrames, ProgramIndexMatchesTheDocumentedLayoutByteForByte)
{
    FrameBuffer b;
    QString error;
    const auto f =
        programIndexFrame(b, test::documentedProgram(), IndexSettings{1, 2, 0, 0x05, false}, &error);
    ASSERT_TRUE(f.has_value()) << error.toStdString();
    const QByteArray want = test::documentedIndexBytes();
    ASSERT_EQ(f->size(), want.size());
    // Compares one byte at a time so that a failure names the offset that differs.
    for (int i = 0; i < want.size(); ++i)
        EXPECT_EQ(byteAt(*f, i), byteAt(want, i)) << "byte " << i;
}

// Render once, send to many signs: one program record indexed for two cards
// differs only in the address and in the speed bytes of the card class.
TEST(ProgramFrames, OneProgramIndexedForTwoSigns)
{
    ScreenRecord s = screenWithProgram();
    s.program(1).zoneCount = 2;
    s.program(1).zone(1).zoneSpeed = 3;
    s.program(1).zone(2).zoneSpeed = 7;
    // Each frame gets its own buffer, because a buffer carries bytes from one frame into the next.
    FrameBuffer forB, forA, forScreen;
    const auto b = programIndexFrame(forB, s.program(1), IndexSettings{0, 1, 0, 0x01, false});
    // With the last setting true the speed bytes take the A-card rule (3 and 7 as set); with false
    // they take the B-card rule (4 and 8).
    const auto a = programIndexFrame(forA, s.program(1), IndexSettings{0, 1, 0, 0x07, true});
    ASSERT_TRUE(a.has_value() && b.has_value());
    // For a B card, indexing the program directly gives the same bytes as building the index from
    // the whole screen.
    EXPECT_EQ(*b, programIndexFrame(forScreen, s, 0, 0x01)) << "a B card's index as the screen builds it";
    EXPECT_EQ(byteAt(*a, 7), 0x07);
    EXPECT_EQ(byteAt(*b, 49), 4);
    EXPECT_EQ(byteAt(*b, 49 + 1), 8);
    EXPECT_EQ(byteAt(*a, 49), 3);
    EXPECT_EQ(byteAt(*a, 49 + 1), 7);
    QByteArray sameA = *a, sameB = *b;
    // Clearing the address byte and the kZoneSlots speed bytes from 49 on in both copies must
    // leave equal frames, so nothing else depends on the card class.
    for (QByteArray* f : {&sameA, &sameB}) {
        (*f)[7] = 0;
        for (int slot = 0; slot < kZoneSlots; ++slot)
            (*f)[49 + slot] = 0;
    }
    EXPECT_EQ(sameA, sameB);
}

TEST(ProgramFrames, UnreadableDateOrTimeLeavesTheBufferAlone)
{
    // A month of 13, text that is not a date, and an hour of 25.
    const std::pair<const char*, const char*> bad[] = {
        {"startDate", "2009-13-01"}, {"endDate", "yesterday"}, {"slotStart", "25:00:00"}};
    for (const auto& [field, text] : bad) {
        ScreenRecord s = screenWithProgram();
        ProgramRecord& p = s.program(1);
        if (QByteArray(field) == "startDate")
            p.startDate = QString::fromLatin1(text);
        else if (QByteArray(field) == "endDate")
            p.endDate = QString::fromLatin1(text);
        else
            p.slotStart[2] = QString::fromLatin1(text);
        FrameBuffer b;
        QString error;
        EXPECT_FALSE(programIndexFrame(b, s, 0, 1, &error).has_value()) << field;
        // The error text quotes the value that could not be read.
        EXPECT_TRUE(error.contains(QString::fromLatin1(text))) << error.toStdString();
        // The buffer is still all zero, so a failed build writes nothing that a later frame could
        // carry over.
        EXPECT_EQ(b.bytes(FrameBuffer::kSize), QByteArray(FrameBuffer::kSize, '\0')) << field;
    }
}

TEST(ProgramFrames, IndexCarriesBytes57To60OfTheLastBlock)
{
    const ScreenRecord s = screenWithProgram();
    FrameBuffer b;
    EXPECT_EQ(programIndexFrame(b, s, 0, 1)->mid(57, 4), QByteArray(4, '\0')) << "zero after start-up";

    // Each data byte equals its own index, so every carried byte shows where it came from.
    QByteArray data(kBlockDataSize, '\0');
    for (int i = 0; i < data.size(); ++i)
        data[i] = static_cast<char>(i);
    setDataBlock(b, 1, 2, data);
    dataBlockFrame(b, 1);
    // Block data starts at frame offset 10, so frame bytes 57..60 are data bytes 47..50, that is
    // 0x2F..0x32.
    EXPECT_EQ(programIndexFrame(b, s, 0, 1)->mid(57, 4), hex("2F 30 31 32")) << "data bytes 47..50";

    // A control frame in between is too short to reach them.
    b.assemble(powerFrame(1, 1));
    EXPECT_EQ(programIndexFrame(b, s, 0, 1)->mid(57, 4), hex("2F 30 31 32"));
}

TEST(ProgramFrames, DataBlockAndEndOfProgram)
{
    FrameBuffer b;
    // 0x109 is sent as 09; only the first 512 of the 600 bytes go into the frame.
    setDataBlock(b, 3, 0x109, QByteArray(600, '\x55')); // block numbers travel as their low byte
    const QByteArray f = dataBlockFrame(b, 0x01);
    ASSERT_EQ(f.size(), kDataBlockLength);
    // The 8-byte header is followed by the value 3 and then the block number's low byte.
    EXPECT_EQ(f.left(10), hex("53 4E 44 44 41 54 FD 01 03 09"));
    EXPECT_EQ(f.mid(10, 512), QByteArray(512, '\x55'));
    // The trailer starts right after the 512 data bytes, at 10 + 512 = 522.
    EXPECT_EQ(f.mid(522), hex("53 4E 44 44 45 4E FD 01"));

    setDataBlock(b, 1, 3, QByteArray(88, '\x11'));
    const QByteArray partial = dataBlockFrame(b, 0x01);
    // The 88 new bytes replace the earlier 0x55 bytes, and the other 424 of the 512 are zero, not
    // left over from the previous block.
    EXPECT_EQ(partial.mid(10, 88), QByteArray(88, '\x11'));
    EXPECT_EQ(partial.mid(98, 424), QByteArray(424, '\0')) << "the last block is filled with zero";

    // The end frame sends bytes 8 and 9 as the download left them.
    b.set(8, 1);
    b.set(9, static_cast<uint8_t>(finalBlockCount(2)));
    // After six fixed bytes come the address 01 and then buffer bytes 8 and 9 (1, and
    // finalBlockCount(2) = 3).
    EXPECT_EQ(endOfProgramFrame(b, 0x01), hex("FF FE FD FC FB FA FF 01 01 03"));
}

TEST(ProgramFrames, FinalBlockCount)
{
    // In these cases a last block that is a multiple of 8 gives itself back, and any other gives
    // one more.
    const std::pair<int, int> cases[] = {{1, 2}, {2, 3}, {3, 4}, {8, 8}, {9, 10}, {16, 16}};
    for (const auto& [last, count] : cases)
        EXPECT_EQ(finalBlockCount(last), count) << "last block " << last;
}

TEST(ProgramFrames, ControlFramesLeaveTheirMarkInTheBuffer)
{
    FrameBuffer b;
    // Marks a byte beyond the end of the 22-byte border frame.
    b.set(30, 0xAB);
    const QByteArray f = b.assemble(borderFrame(1, kBorderOn));
    EXPECT_EQ(f, borderFrame(1, kBorderOn));
    // assemble writes the frame into the front of the buffer and returns the same bytes.
    EXPECT_EQ(b.bytes(22), f);
    EXPECT_EQ(b.at(30), 0xAB) << "bytes past the frame stay";
}
