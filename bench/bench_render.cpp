// Rendering costs: a long text zone in each layout, a keystroke in a typical
// zone, the copy of the largest zone bitmap into the planes, and a whole
// program from its records to the planes.

#include "render/ledplanes.h"
#include "render/textrender.h"
#include "render/zonerender.h"

#include <QGuiApplication>
#include <QTemporaryDir>
#include <benchmark/benchmark.h>

#include <memory>

using namespace dotsign;

namespace {

// Mixed Chinese and ASCII, roughly as a shop's notice reads.
QString mixedText(int characters)
{
    // Whole copies of the line are appended until the text holds at least the asked number of
    // characters, and left() then cuts it to exactly that many, so a line break can fall anywhere
    // in the result; asking for 0 gives an empty string.
    const QString pattern = QStringLiteral("欢迎光临本店，今日特价 Price 8.5元/斤 电话:12345678。\r\n");
    QString text;
    while (text.size() < characters)
        text += pattern;
    return text.left(characters);
}

// Both layouts use a 128 by 32 zone with no stay; strip sets zonePlainText to 1 and effect 1,
// while the other layout keeps zonePlainText 0 with effect 3.
ZoneRecord textZone(bool strip)
{
    ZoneRecord z;
    z.zoneWidth = 128;
    z.zoneHeight = 32;
    z.zonePlainText = strip ? 1 : 0;
    z.zoneEffect = strip ? 1 : 3;
    z.zoneStay = 0;
    return z;
}

TextInput textInput(int characters, bool couplet)
{
    TextInput in;
    in.text = mixedText(characters);
    in.fontName = QStringLiteral("宋体");
    in.sizeText = QStringLiteral("单字16个LED灯大小");
    in.couplet = couplet;
    return in;
}

// Arguments: characters, strip (0/1), couplet (0/1).
void BM_TextZone(benchmark::State& state)
{
    // Arguments 1 and 2 are read as flags, so any nonzero value selects the strip layout or the
    // couplet.
    const ZoneRecord zone = textZone(state.range(1) != 0);
    const TextInput in = textInput(int(state.range(0)), state.range(2) != 0);
    for (auto _ : state) {
        // Handing the image's bits to DoNotOptimize keeps the whole render from being dropped as
        // unused work.
        TextRender r = renderTextZone(zone, in);
        benchmark::DoNotOptimize(r.image.constBits());
    }
}
BENCHMARK(BM_TextZone)
    ->ArgNames({"chars", "strip", "couplet"})
    ->Args({2000, 0, 0})
    ->Args({2000, 0, 1})
    ->Args({2000, 1, 0})
    ->Args({2000, 1, 1})
    ->Args({200, 0, 0}) // one keystroke in a typical zone
    ->Unit(benchmark::kMillisecond);

void BM_CopyZoneToPlanes(benchmark::State& state)
{
    auto planes = std::make_unique<LedPlanes>();
    // The bitmap is filled once, outside the timed loop: red where (x + y) % 3 is 0, otherwise
    // green on every fifth column, otherwise black, so both colour planes get set bits.
    QImage bitmap(1472, 6144, QImage::Format_RGB32);
    for (int y = 0; y < bitmap.height(); ++y)
        for (int x = 0; x < bitmap.width(); ++x)
            bitmap.setPixel(x, y, (x + y) % 3 == 0 ? qRgb(255, 0, 0) : (x % 5 == 0 ? qRgb(0, 128, 0) : 0));
    ZoneRecord zone;
    zone.zoneWidth = 1472;
    zone.zoneHeight = 32;
    for (auto _ : state) {
        // The same bitmap is copied into the same planes on every iteration; the planes are not
        // cleared in between.
        CopyZoneToPlanes(*planes, bitmap, zone, 1472, 32, 127, LedPlanes::kUsedRows, false);
        benchmark::DoNotOptimize(planes->redRow(0));
    }
    // One byte is counted per pixel, not the four an RGB32 pixel takes: 1472 × 6144 = 9,043,968
    // per iteration.
    state.SetBytesProcessed(int64_t(state.iterations()) * bitmap.width() * bitmap.height());
}
BENCHMARK(BM_CopyZoneToPlanes)->Unit(benchmark::kMillisecond);

// Template 2 with a clock: a paging text on top, a clock and a scrolling text below.
void BM_ProgramToPlanes(benchmark::State& state)
{
    QTemporaryDir dir;
    ProjectDocument project;
    project.setProjectFile(dir.filePath(QStringLiteral("Project.kvp")));
    project.hw.screenWidth = 128;
    project.hw.screenHeight = 32;
    project.hw.colourThreshold = 127;
    ProgramRecord& p = project.program(1);
    p.zoneCount = 3;
    // Row n of this table sets up zone slot n + 1 of program 1, since slots are numbered from 1.
    const struct
    {
        ZoneType type;
        int x, y, w, h, plain, effect, stay;
        int chars;
    } zones[] = {{ZoneText, 0, 0, 128, 16, 0, 3, 4, 200},
                 {ZoneClock, 0, 16, 64, 16, 0, 1, 0, 0},
                 {ZoneText, 64, 16, 64, 16, 1, 1, 0, 200}};
    for (int slot = 1; slot <= 3; ++slot) {
        const auto& d = zones[slot - 1];
        ZoneRecord& z = p.zone(slot);
        z.zoneType = d.type;
        z.zoneX = d.x;
        z.zoneY = d.y;
        z.zoneWidth = d.w;
        z.zoneHeight = d.h;
        z.zonePlainText = d.plain;
        z.zoneEffect = d.effect;
        z.zoneStay = d.stay;
        z.zoneText = mixedText(d.chars);
        // Text zones get a .txt file name and the clock zone a .bmp name.
        z.zoneFile = d.type == ZoneText ? QStringLiteral("t.txt") : QStringLiteral("c.bmp");
    }
    auto planes = std::make_unique<LedPlanes>();
    // Argument 0 is the save flag handed to every renderZoneToPlanes call, so the two runs differ
    // only in whether the bitmaps are saved.
    const bool save = state.range(0) != 0;
    for (auto _ : state) {
        // Clearing first makes every iteration render the whole program into empty planes.
        planes->Clear();
        for (int slot = 1; slot <= 3; ++slot)
            renderZoneToPlanes(project, *planes, 1, slot, save);
        benchmark::DoNotOptimize(planes->redRow(0));
    }
}
BENCHMARK(BM_ProgramToPlanes)->ArgName("saveBitmaps")->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char** argv)
{
    // The offscreen platform is set only when the environment names none, so the benchmark runs
    // without a display unless told otherwise.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
