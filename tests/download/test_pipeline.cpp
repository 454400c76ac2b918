// The download's one loop, watched from the sink: the order of the frames,
// what the frame buffer holds when the end of a program is due, the programs
// whose frames cannot be built, and one rendering sent to two signs.
#include "download/download.h"
#include "project/zonefiles.h"
#include "protocol/programframes.h"
#include "render/fonts.h"
#include "support/freshproject.h"

#include <QTemporaryDir>
#include <gtest/gtest.h>

using namespace dotsign;

namespace {

struct Recorded
{
    enum Kind { Begin, Index, Block, End, Finish, Refused };
    Kind kind;
    int program = 0;
    int block = 0;    // data blocks: the block number; the end: the last block
    QByteArray bytes; // the frame; the end: bytes 8 and 9 of the buffer
    QString refusal;  // the fault's program name or detail
};

class RecordingSink : public DownloadSink
{
public:
    explicit RecordingSink(SignTarget target = {}) : m_target(target) {}

    FrameBuffer& frameBuffer() override { return buffer; }
    SignTarget target() const override { return m_target; }
    Status begin() override { return take(Recorded::Begin); }
    Status programIndex(int program, const QByteArray& frame) override
    {
        return take(Recorded::Index, program, 0, frame);
    }
    Status dataBlock(int program, int block, const QByteArray& frame) override
    {
        return take(Recorded::Block, program, block, frame);
    }
    Status programEnd(int program, int lastBlock) override
    {
        return take(Recorded::End, program, lastBlock, buffer.bytes(10).mid(8));
    }
    Status finish() override { return take(Recorded::Finish); }
    Status refuse(const ProgramFault& fault) override
    {
        const bool zone = fault.kind == ProgramFault::LastZoneWithoutHeight;
        take(Recorded::Refused, fault.program, 0, {}, zone ? fault.programName : fault.detail);
        return Status::failure(QStringLiteral("refused"));
    }

    FrameBuffer buffer;
    std::vector<Recorded> log;

private:
    Status take(Recorded::Kind kind, int program = 0, int block = 0, const QByteArray& bytes = {},
                const QString& refusal = {})
    {
        log.push_back(Recorded{kind, program, block, bytes, refusal});
        return Status::success();
    }
    SignTarget m_target;
};

// A single-colour 128 x 64 screen with `programs` programs of one text zone
// (16 data bytes a row: two blocks a page).
struct Fixture
{
    QTemporaryDir dir;
    ProjectDocument state;
    LedPlanes planes;

    explicit Fixture(int programs)
    {
        installLedFontSubstitutions();
        testsupport::makeFreshProject(state, dir.filePath(QStringLiteral("Project.kvp")), 128, 64);
        EXPECT_TRUE(testsupport::addTextPrograms(state, programs, [](int n) {
            return QStringLiteral("今日特价%1\r\n鸡蛋\r\n牛奶\r\n面包\r\n").arg(n);
        }));
    }
};

QByteArray twoBytes(int first, int second)
{
    QByteArray b(2, '\0');
    b[0] = static_cast<char>(first);
    b[1] = static_cast<char>(second);
    return b;
}

std::vector<Recorded::Kind> kinds(const std::vector<Recorded>& log)
{
    std::vector<Recorded::Kind> out;
    for (const Recorded& r : log)
        out.push_back(r.kind);
    return out;
}

} // namespace

TEST(Pipeline, FramesReachTheSinkInOrder)
{
    Fixture f(2);
    RecordingSink sink;
    std::vector<std::pair<int, qint64>> started;
    qint64 lastDone = -1, lastTotal = -1;
    DownloadObserver observer;
    observer.programStarted = [&](int n, qint64 bytes) { started.emplace_back(n, bytes); };
    observer.progress = [&](qint64 done, qint64 total) { lastDone = done, lastTotal = total; };
    ASSERT_TRUE(downloadProject(f.state, f.planes, sink, observer).ok);

    using R = Recorded;
    ASSERT_EQ(started.size(), 2u);
    std::vector<R::Kind> expected = {R::Begin};
    for (const auto& [n, bytes] : started) {
        EXPECT_GT(bytes, 512) << "more than one block";
        expected.push_back(R::Index);
        expected.insert(expected.end(), static_cast<size_t>((bytes + 511) / 512), R::Block);
        expected.push_back(R::End);
    }
    expected.push_back(R::Finish);
    ASSERT_EQ(kinds(sink.log), expected);
    for (const Recorded& r : sink.log) {
        if (r.kind == R::Block) {
            EXPECT_EQ(r.bytes.mid(8, 2), twoBytes(r.program, r.block));
        }
        if (r.kind == R::End) {
            const int last = 1 + static_cast<int>((started[size_t(r.program - 1)].second + 511) / 512);
            EXPECT_EQ(r.block, last);
            EXPECT_EQ(r.bytes, twoBytes(r.program, finalBlockCount(last)))
                << "the end frame's program and count wait in the buffer";
        }
    }
    EXPECT_EQ(started[0].first, 1);
    EXPECT_EQ(started[1].first, 2);
    EXPECT_EQ(lastDone, started[1].second);
    EXPECT_EQ(lastTotal, started[1].second);
}

TEST(Pipeline, AProgramWhoseFramesCannotBeBuiltStopsTheDownloadThere)
{
    struct Case
    {
        const char* name;
        std::function<void(ProjectDocument&)> spoil;
        QString refusal;
    };
    const Case cases[] = {
        {"unreadable start date",
         [](ProjectDocument& s) { s.program(2).startDate = QStringLiteral("someday"); },
         QStringLiteral("startDate \"someday\"")},
        {"last zone of height 0", [](ProjectDocument& s) { s.zone(2, 1).zoneHeight = 0; },
         QStringLiteral("节目2")},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Fixture f(3);
        c.spoil(f.state);
        RecordingSink sink;
        EXPECT_FALSE(downloadProject(f.state, f.planes, sink, {}).ok);
        ASSERT_FALSE(sink.log.empty());
        const Recorded& last = sink.log.back();
        EXPECT_EQ(last.kind, Recorded::Refused);
        EXPECT_EQ(last.program, 2);
        EXPECT_EQ(last.refusal, c.refusal);
        EXPECT_EQ(sink.log[sink.log.size() - 2].kind, Recorded::End) << "program 1 went out whole";
    }
}

// Render once, send to many signs: the rendered programs outlive the planes,
// and each sign's frames come from its own frame buffer and addressing.
TEST(Pipeline, OneRenderingSentToTwoSigns)
{
    Fixture f(2);
    std::vector<RenderedProgram> programs;
    for (int n = 1; n <= 2; ++n) {
        const auto p = renderForDownload(f.state, f.planes, n, {}, false);
        ASSERT_TRUE(p.has_value());
        programs.push_back(*p);
    }
    f.planes.Clear();

    RecordingSink first(SignTarget{0x01, 0x01, false});
    RecordingSink second(SignTarget{0x07, 0x07, true});
    // An earlier download left its mark in the second sign's buffer, at the
    // index bytes 57..60 that the index never writes.
    for (int i = 0; i < 4; ++i)
        second.buffer.set(57 + i, 0xAA);
    for (const RenderedProgram& p : programs) {
        ASSERT_TRUE(sendProgram(p, first, {}).ok);
        ASSERT_TRUE(sendProgram(p, second, {}).ok);
    }
    ASSERT_EQ(kinds(first.log), kinds(second.log));

    const auto lastBlockBefore = [](const std::vector<Recorded>& log, size_t index) {
        for (size_t i = index; i-- > 0;)
            if (log[i].kind == Recorded::Block)
                return log[i].bytes.mid(10 + 47, 4); // data bytes 47..50
        return QByteArray();
    };
    for (size_t i = 0; i < first.log.size(); ++i) {
        QByteArray a = first.log[i].bytes, b = second.log[i].bytes;
        if (first.log[i].kind == Recorded::Index) {
            const QByteArray carriedA = a.mid(57, 4);
            const QByteArray carriedB = b.mid(57, 4);
            EXPECT_EQ(carriedA, i == 0 ? QByteArray(4, '\0') : lastBlockBefore(first.log, i));
            EXPECT_EQ(carriedB, i == 0 ? QByteArray(4, char(0xAA)) : lastBlockBefore(second.log, i));
            EXPECT_EQ(static_cast<uint8_t>(a.at(49)), f.state.zone(1, 1).zoneSpeed + 1);
            EXPECT_EQ(static_cast<uint8_t>(b.at(49)), f.state.zone(1, 1).zoneSpeed);
            for (QByteArray* frame : {&a, &b}) {
                frame->replace(57, 4, QByteArray(4, '\0'));
                frame->replace(49, kZoneSlots, QByteArray(kZoneSlots, '\0'));
            }
        }
        if (first.log[i].kind == Recorded::Index || first.log[i].kind == Recorded::Block) {
            EXPECT_EQ(static_cast<uint8_t>(a.at(7)), 0x01);
            EXPECT_EQ(static_cast<uint8_t>(b.at(7)), 0x07);
            a[7] = b[7] = 0;
        }
        EXPECT_EQ(a, b) << "frame " << i << " differs beyond the sign's own bytes";
    }
}

// A screen without a row or a byte of columns would get programs without
// data that wipe what the card shows: the download stops before the first
// program, as it does for any program it cannot build.
TEST(Pipeline, AScreenWithoutSizeStopsBeforeTheFirstProgram)
{
    for (const auto& [width, height] : {std::pair{128, 0}, std::pair{0, 64}, std::pair{7, 64}}) {
        SCOPED_TRACE(width);
        Fixture f(2);
        f.state.hw.screenWidth = width;
        f.state.hw.screenHeight = height;
        RecordingSink sink;
        EXPECT_FALSE(downloadProject(f.state, f.planes, sink, {}).ok);
        ASSERT_EQ(kinds(sink.log), (std::vector<Recorded::Kind>{Recorded::Begin, Recorded::Refused}));
        EXPECT_EQ(sink.log.back().refusal, screenWithoutSizeMessage(f.state));
    }
}

// An empty text that scrolls sideways is a strip of width 0: no pages, so a
// program whose last zone it is has no frames: its index, then its end with
// the count after no data block.
TEST(Pipeline, AnEmptyScrollingTextHasNoPages)
{
    Fixture f(1);
    ZoneRecord& z = f.state.zone(1, 1);
    z.zoneText.clear();
    z.zonePlainText = 1;
    z.zoneEffect = 6; // "从右向左移动"
    z.zoneStay = 0;
    RecordingSink sink;
    ASSERT_TRUE(downloadProject(f.state, f.planes, sink, {}).ok);
    using R = Recorded;
    EXPECT_EQ(kinds(sink.log), (std::vector<R::Kind>{R::Begin, R::Index, R::End, R::Finish}));
    EXPECT_EQ(sink.log[2].bytes, twoBytes(1, 2));
    EXPECT_EQ(f.state.zone(1, 1).zoneInfoHeight, 0);
}
