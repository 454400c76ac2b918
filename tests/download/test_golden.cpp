// The bundled sample project, downloaded and exported, byte for byte against
// files recorded from the application: what a card receives over the line
// (as the virtual card logs it, answers included) and the USB-disk file.
#include "download/cardsink.h"
#include "exchange/transport.h"
#include "link/signconnection.h"
#include "project/projectfile.h"
#include "project/projectfolder.h"
#include "render/fonts.h"
#include "sim/virtualcard.h"
#include "usbdisk/usbexport.h"

#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

using namespace dotsign;

namespace {

QByteArray readAll(const QString& path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// With DOTSIGN_WRITE_GOLDEN set, the recorded file is replaced by what was
// produced (after a deliberate change of the sample: look at its programs with
// `dotsign-cli planes` first).
QByteArray recorded(const QString& path, const QByteArray& produced)
{
    if (qEnvironmentVariableIsSet("DOTSIGN_WRITE_GOLDEN")) {
        QFile out(path);
        EXPECT_TRUE(out.open(QIODevice::WriteOnly) && out.write(produced) == produced.size())
            << path.toStdString();
    }
    return readAll(path);
}

// The sample project as the command-line tool loads it.
struct SampleProject
{
    QTemporaryDir root;
    ProjectDocument state;
    LedPlanes planes;
    LinkState link;

    SampleProject()
    {
        installLedFontSubstitutions();
        EXPECT_TRUE(
            prepareProjectFolder(state, root.path(), QStringLiteral(DOTSIGN_SOURCE_DIR "/samples/Project"))
                .ok);
        state.hw.screenWidth = 128;
        state.hw.screenHeight = 32;
        state.hw.colourThreshold = 127;
        EXPECT_TRUE(LoadProject(state, state.projectFilePath).ok);
        copyScreenToHardwareSettings(state);
    }
};

} // namespace

TEST(Golden, SampleProjectExportFile)
{
    SampleProject sample;
    const QString path = sample.root.filePath(QStringLiteral("usb/zorva/zorva.kv"));
    const Status s = exportToUsbDisk(sample.state, sample.planes, sample.link, path, false, {});
    ASSERT_TRUE(s.ok) << s.message.toStdString();
    const QByteArray expected =
        recorded(QStringLiteral(DOTSIGN_TEST_DATA "/download/sample.kv"), readAll(path));
    ASSERT_FALSE(expected.isEmpty());
    EXPECT_TRUE(readAll(path) == expected) << "the export file changed";
}

// Downloads the sample to `card` over its pseudo-terminal.
Status downloadSample(SampleProject& sample, VirtualCard& card)
{
    sample.state.serial.portName = card.portPath();
    sample.state.serial.baudRate = 115200;
    SerialTransport transport(sample.state.serial);
    FrameExchange exchange(transport, sample.link, projectEndpoint(sample.state).cardLine());
    return downloadToCard(sample.state, exchange, sample.planes, {});
}

TEST(Golden, SampleProjectOnTheLine)
{
    SampleProject sample;
    VirtualCard card;
    ASSERT_TRUE(card.start().ok);
    QByteArray received;
    QObject::connect(&card, &VirtualCard::frameReceived, &card, [&received](const LoggedFrame& f) {
        received += (describeFrame(f) + QLatin1Char('\n')).toUtf8();
    });
    const Status s = downloadSample(sample, card);
    ASSERT_TRUE(s.ok) << s.message.toStdString();
    const QByteArray expected =
        recorded(QStringLiteral(DOTSIGN_TEST_DATA "/download/sample-serial.txt"), received);
    ASSERT_FALSE(expected.isEmpty());
    EXPECT_EQ(received.split('\n'), expected.split('\n'));
}

namespace {

// The rows a program's data blocks carry on a 128-wide red/green screen: per
// row 16 red bytes, then 16 green bytes; bit 7 of a byte is its leftmost LED.
struct ProgramRows
{
    QByteArray stream;
    int rows() const { return static_cast<int>(stream.size() / 32); }
    // Whether any LED of `colour` (0 red, 1 green) is lit in rows [top, bottom)
    // and byte columns [firstByte, lastByte).
    bool lit(int colour, int top, int bottom, int firstByte = 0, int lastByte = 16) const
    {
        for (int r = top; r < bottom; ++r)
            for (int c = firstByte; c < lastByte; ++c)
                if (stream.at(r * 32 + colour * 16 + c) != 0)
                    return true;
        return false;
    }
    bool sameColours(int top, int bottom) const
    {
        for (int r = top; r < bottom; ++r)
            if (stream.mid(r * 32, 16) != stream.mid(r * 32 + 16, 16))
                return false;
        return true;
    }
};

ProgramRows rowsOf(const ProgramUpload& upload)
{
    ProgramRows rows;
    for (int b : upload.blockOrder)
        rows.stream += upload.blocks.at(b);
    return rows;
}

int byteAt(const QByteArray& frame, int offset)
{
    return static_cast<uint8_t>(frame.at(offset));
}

std::vector<int> bytesAt(const QByteArray& frame, int offset, int count = 4)
{
    std::vector<int> values;
    for (int i = 0; i < count; ++i)
        values.push_back(byteAt(frame, offset + i));
    return values;
}

} // namespace

// What the recorded bytes mean, from the sample's own files and the layout
// rules rather than from the code: the index fields at their documented bytes
// (docs/protocol.md), the block counts that the pages of text take, and which
// colour lights which zone.
TEST(Golden, SampleProjectMeansWhatItsFilesSay)
{
    SampleProject sample;
    VirtualCard card;
    ASSERT_TRUE(card.start().ok);
    const Status s = downloadSample(sample, card);
    ASSERT_TRUE(s.ok) << s.message.toStdString();
    const std::map<int, ProgramUpload>& programs = card.programs();
    ASSERT_EQ(programs.size(), 3u) << "当前节目数=3";

    struct Expected
    {
        int layoutTemplate, zoneCount, lastClockSlot;
        std::vector<int> flags, types, x8, y, width8, height8, effects, speeds, stays, colours;
        int contentHeight8; // slot 1
        std::vector<int> blocks;
        int endCount;
    };
    // Two colours, 128 LEDs: 32 bytes a row, 16 rows a 512-byte block.
    // Program 1: three 16-row lines in a 32-row zone are two pages, 64 rows:
    // blocks 2..5, count 6. Program 2 ends with its two-page price line: the
    // same. Program 3 ends with a one-page zone: 32 rows, blocks 2 and 3,
    // count 4. Speeds travel + 1 to a B-class card.
    const Expected expected[3] = {
        {1,
         1,
         0,
         {1, 0, 0, 0},
         {0, 0, 0, 0},
         {0, 0, 8, 0},
         {0, 16, 16, 32},
         {16, 8, 8, 16},
         {4, 2, 2, 2},
         {5, 1, 1, 1},
         {4, 4, 4, 4},
         {3, 4, 4, 4},
         {1, 1, 1, 1},
         8,
         {2, 3, 4, 5},
         6},
        // A clock on top, and under it the price line, wider than 128 LEDs:
        // it wraps to a second 16-row page, and as the last zone it gives
        // the program both.
        {2,
         2,
         1,
         {1, 1, 0, 0},
         {1, 0, 0, 0},
         {0, 0, 8, 0},
         {0, 16, 16, 32},
         {16, 16, 8, 16},
         {2, 2, 2, 2},
         {1, 1, 1, 1},
         {4, 4, 4, 4},
         {4, 3, 4, 4},
         {2, 3, 1, 1},
         2,
         {2, 3, 4, 5},
         6},
        {4,
         3,
         3,
         {1, 1, 1, 0},
         {2, 0, 1, 0},
         {0, 0, 4, 0},
         {0, 16, 16, 32},
         {16, 4, 12, 16},
         {2, 2, 2, 2},
         {6, 1, 1, 1},
         {4, 4, 4, 4},
         {0, 4, 4, 4},
         {1, 2, 1, 1},
         2,
         {2, 3},
         4},
    };
    for (int n = 1; n <= 3; ++n) {
        SCOPED_TRACE(::testing::Message() << "program " << n);
        ASSERT_EQ(programs.count(n), 1u);
        const ProgramUpload& p = programs.at(n);
        const Expected& e = expected[n - 1];
        ASSERT_EQ(p.index.size(), 252);
        EXPECT_EQ(byteAt(p.index, 8), e.layoutTemplate);
        EXPECT_EQ(bytesAt(p.index, 9), e.flags);
        EXPECT_EQ(bytesAt(p.index, 13), e.types);
        EXPECT_EQ(bytesAt(p.index, 17), e.x8);
        EXPECT_EQ(bytesAt(p.index, 21), e.y);
        EXPECT_EQ(bytesAt(p.index, 25), e.width8);
        EXPECT_EQ(bytesAt(p.index, 29), e.height8);
        EXPECT_EQ(byteAt(p.index, 33), e.contentHeight8);
        EXPECT_EQ(bytesAt(p.index, 45), e.effects);
        EXPECT_EQ(bytesAt(p.index, 49), e.speeds);
        EXPECT_EQ(bytesAt(p.index, 53), e.stays);
        EXPECT_EQ(bytesAt(p.index, 118), e.colours);
        EXPECT_EQ(bytesAt(p.index, 150, 6),
                  (std::vector<int>{e.zoneCount, e.zoneCount, 3, 0, e.lastClockSlot, n - 1}));
        EXPECT_EQ(bytesAt(p.index, 63, 6), (std::vector<int>{9, 5, 5, 9, 5, 5})) << "起播/停播 2009-05-05";
        EXPECT_EQ(p.blockOrder, e.blocks);
        EXPECT_EQ(p.endCount, e.endCount);
    }

    // Program 1: red text (颜色1=1) on two pages, a line in each half of page 1.
    const ProgramRows one = rowsOf(programs.at(1));
    ASSERT_EQ(one.rows(), 64);
    EXPECT_FALSE(one.lit(1, 0, 64)) << "nothing green";
    EXPECT_TRUE(one.lit(0, 0, 16)) << "欢迎光临本店！";
    EXPECT_TRUE(one.lit(0, 16, 32)) << "每天营业时间：";
    EXPECT_TRUE(one.lit(0, 32, 64)) << "早8:00-晚22:00";

    // Program 2: a green clock (颜色1=2) over the yellow price line (颜色2=3:
    // red and green together), whose second page is the lower half of frame 2.
    const ProgramRows two = rowsOf(programs.at(2));
    ASSERT_EQ(two.rows(), 64);
    EXPECT_FALSE(two.lit(0, 0, 16)) << "the clock is green only";
    EXPECT_TRUE(two.lit(1, 0, 16));
    EXPECT_TRUE(two.lit(0, 16, 32)) << "今日特价：鸡蛋5.";
    EXPECT_TRUE(two.sameColours(16, 32)) << "yellow lights red and green alike";
    EXPECT_TRUE(two.lit(0, 48, 64)) << "98元/斤";
    EXPECT_TRUE(two.sameColours(48, 64));

    // Program 3: the document in red, yellow and green; "店庆" green in
    // columns 0..31; a red clock in columns 32..127.
    const ProgramRows three = rowsOf(programs.at(3));
    ASSERT_EQ(three.rows(), 32);
    EXPECT_TRUE(three.lit(0, 0, 16));
    EXPECT_TRUE(three.lit(1, 0, 16));
    EXPECT_FALSE(three.sameColours(0, 16)) << "新品 is red only, NEW green only";
    EXPECT_FALSE(three.lit(0, 16, 32, 0, 4));
    EXPECT_TRUE(three.lit(1, 16, 32, 0, 4)) << "店庆";
    EXPECT_TRUE(three.lit(0, 16, 32, 4, 16)) << "the clock";
    EXPECT_FALSE(three.lit(1, 16, 32, 4, 16));
}
