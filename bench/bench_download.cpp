// Encoding a download (render every zone, stream the planes into blocks)
// without any wire waits: the sample project, and 16 programs of three zones.
#include "download/download.h"
#include "project/projectfile.h"
#include "project/projectfolder.h"
#include "project/zonefiles.h"
#include "protocol/programframes.h"
#include "render/fonts.h"

#include <QGuiApplication>
#include <QRect>
#include <QTemporaryDir>
#include <benchmark/benchmark.h>

using namespace dotsign;

namespace {

// A sink that takes every frame and counts the data blocks.
class CountingSink : public DownloadSink
{
public:
    // Every frame is built in this one buffer, reused for all frames of a pass.
    FrameBuffer& frameBuffer() override { return m_buffer; }
    SignTarget target() const override { return {}; }
    // Index and data frames both pass through take(); only data blocks are counted.
    Status programIndex(int, const QByteArray& frame) override { return take(frame); }
    Status dataBlock(int, int, const QByteArray& frame) override
    {
        ++blocks;
        return take(frame);
    }
    Status programEnd(int, int) override { return Status::success(); }
    // Any program fault the encoder reports becomes a failure status.
    Status refuse(const ProgramFault&) override { return Status::failure(QStringLiteral("refused")); }

    qint64 blocks = 0;

private:
    Status take(const QByteArray& frame)
    {
        // Keeps the frame's bytes observed, so the compiler cannot drop the encoding work as
        // unused.
        benchmark::DoNotOptimize(frame.constData());
        return Status::success();
    }
    FrameBuffer m_buffer;
};

qint64 encodeAll(ProjectDocument& state, LedPlanes& planes)
{
    CountingSink sink;
    // As the window's export does, the zone records and bitmaps go back into the project.
    RenderWriteBack writeBack(state, {});
    DownloadObserver observer;
    observer.rendered = writeBack.hook();
    downloadProject(state, planes, sink, observer);
    // The count of this pass alone; the benchmark loops keep the last one.
    return sink.blocks;
}

void BM_EncodeSampleProject(benchmark::State& bm)
{
    QTemporaryDir root;
    ProjectDocument state;
    // The sample project is copied into a temporary folder, so loading and write-back never touch
    // the source samples.
    prepareProjectFolder(state, root.path(), QStringLiteral(DOTSIGN_SOURCE_DIR "/samples/Project"));
    LoadProject(state, state.projectFilePath);
    // Set once before the loop, so every iteration renders with the same threshold.
    state.hw.colourThreshold = 127;
    // Reused across iterations and passed to each encode.
    LedPlanes planes;
    qint64 blocks = 0;
    for (auto _ : bm)
        blocks = encodeAll(state, planes);
    // Reported as a benchmark counter next to the time.
    bm.counters["blocks"] = static_cast<double>(blocks);
}
BENCHMARK(BM_EncodeSampleProject)->Unit(benchmark::kMillisecond);

// 16 programs, each a top text zone of several pages and two lower text zones.
void BM_EncodeSixteenPrograms(benchmark::State& bm)
{
    QTemporaryDir dir;
    ProjectDocument state;
    state.setProjectFile(dir.filePath(QStringLiteral("Project.kvp")));
    state.hw.screenWidth = 128;
    state.hw.screenHeight = 32;
    state.hw.colourThreshold = 127;
    setNewProjectDefaults(state);
    state.screen.colourType = 1;
    state.screen.programCount = 16;
    // Tiles the 128×32 screen: a full-width top half, then 32 and 96 pixel wide zones side by side
    // underneath.
    const QRect rects[3] = {{0, 0, 128, 16}, {0, 16, 32, 16}, {32, 16, 96, 16}};
    for (int n = 1; n <= 16; ++n) {
        state.program(n).zoneCount = 3;
        state.program(n).layoutTemplate = 4;
        for (int slot = 1; slot <= 3; ++slot) {
            ZoneRecord& z = state.zone(n, slot);
            z.zoneX = rects[slot - 1].x();
            z.zoneY = rects[slot - 1].y();
            z.zoneWidth = rects[slot - 1].width();
            z.zoneHeight = rects[slot - 1].height();
            // Colour follows the slot number, so the three zones of a program differ.
            z.zoneColour = slot;
            // Repeated four times so each text spans several pages.
            z.zoneText = QStringLiteral("今日特价 Special offer %1-%2 ").arg(n).arg(slot).repeated(4);
            z.zoneFile = zoneTextFilePath(state, n, slot);
            // Written before the loop, so the rendering passes find the text file in place.
            writeZoneTextFile(z.zoneFile, z.zoneText);
        }
    }
    LedPlanes planes;
    qint64 blocks = 0;
    for (auto _ : bm)
        blocks = encodeAll(state, planes);
    bm.counters["blocks"] = static_cast<double>(blocks);
}
BENCHMARK(BM_EncodeSixteenPrograms)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char** argv)
{
    // Must be set before QGuiApplication is built, so the benchmark needs no display.
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    // Installed before any benchmark renders text.
    installLedFontSubstitutions();
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    return 0;
}
