/*
 * Simulates a sign card playing its stored programs over time. The constructor decodes every
 * program's frames once and then resets, which starts the first program that plays at the card's
 * clock. tick moves wall time forward in pieces that never cross a clock minute. While the sign is
 * lit and not paused, advanceAnimation moves animation time through programs, each split into
 * per-zone runs that cycle pages with entry effects and hold times. When a program ends, the next
 * one that plays starts, or the player idles and checks again every second. m_chunkWall and
 * m_chunkAnim map animation time back to the card clock, and frame() and status() read the state
 * at the current animation time.
 */
#include "sim/player.h"

#include "sim/clockdigits.h"

#include <algorithm>

#include <QCoreApplication>

namespace dotsign {

namespace {

// Duration of one effect step per speed level: level 5 gives 50 ms.
constexpr qint64 kMsPerStepAndLevel = 10;
constexpr qint64 kIdleRecheckMs = 1000;
constexpr qint64 kBorderStepMs = 50;
constexpr int kBorderDash = 4;
constexpr int kMaxLevel = 200;

int minuteOf(const QDateTime& when)
{
    return when.time().hour() * 60 + when.time().minute();
}

// Whether `minute` lies in [from, to), wrapping over midnight when to < from.
bool inPeriod(int minute, int from, int to)
{
    // With from 22:00 (1320) and to 06:00 (360), minute 30 lies inside and minute 720 does not.
    // Equal bounds give an empty period, so callers treat equal bounds separately.
    return from <= to ? (minute >= from && minute < to) : (minute >= from || minute < to);
}

} // namespace

const ZoneStatus* PlayerStatus::mainZone() const
{
    // Prefers a non-clock zone that is mid-entry, then a non-clock zone with pages, then the first
    // zone. Returns null only when there are no zones.
    for (const ZoneStatus& z : zones)
        if (z.entering && !z.clock)
            return &z;
    for (const ZoneStatus& z : zones)
        if (!z.clock && z.pages > 0)
            return &z;
    return zones.empty() ? nullptr : &zones.front();
}

QString PlayerStatus::line() const
{
    QString text;
    if (!lit)
        text = QCoreApplication::translate("Player", "关机");
    else if (program == 0)
        text = QCoreApplication::translate("Player", "无节目播放");
    else {
        // program is m_current + 1, so 0 (handled above) means nothing is playing.
        text = QCoreApplication::translate("Player", "节目%1/%2").arg(program).arg(programs);
        if (const ZoneStatus* z = mainZone()) {
            text += QCoreApplication::translate("Player", "  分区%1  第%2/%3页  %4")
                        .arg(z->slot)
                        .arg(z->page)
                        .arg(z->pages)
                        .arg(effectName(z->effect));
            // Marks zones whose stored effect code asks for a random effect, next to the effect
            // actually drawn.
            if (z->effectCode == kEffectRandom)
                text += QCoreApplication::translate("Player", "（随机）");
        }
    }
    if (paused)
        text += QCoreApplication::translate("Player", "  暂停");
    text += QCoreApplication::translate("Player", "  亮度%1  %2")
                .arg(brightness)
                .arg(clock.toString(QStringLiteral("yyyy-MM-dd HH:mm:ss")));
    return text;
}

Player::Player(SignContent content, QDateTime clockAtStart)
    : m_content(std::move(content)), m_clockStart(std::move(clockAtStart)), m_paused(m_content.paused),
      m_powerOn(m_content.powerOn)
{
    // An invalid start clock falls back to a fixed one, so clock arithmetic always has a valid
    // base.
    if (!m_clockStart.isValid())
        m_clockStart = QDateTime(QDate(2026, 1, 1), QTime(0, 0));
    prepare();
    reset();
}

void Player::prepare()
{
    const int w = m_content.screenWidth, h = m_content.screenHeight;
    if (w <= 0 || h <= 0)
        m_problems << QCoreApplication::translate("Player", "显示屏的宽度或高度未知，无法播放。");
    for (int k = 0; k < m_content.programs.size(); ++k) {
        const StoredProgram& stored = m_content.programs.at(k);
        Prepared p;
        const auto index = parseProgramIndex(stored.index, w, h);
        // Unplayable programs are still pushed, so positions in m_programs keep matching the
        // program numbers used in messages.
        if (!index || w <= 0 || h <= 0) {
            if (!index)
                m_problems
                    << QCoreApplication::translate("Player", "节目%1的索引帧损坏，不播放。").arg(k + 1);
            m_programs.push_back(std::move(p));
            continue;
        }
        p.valid = true;
        p.index = *index;
        const int frames = p.index.frameCount();
        const qint64 need = static_cast<qint64>(frames) * frameByteCount(w, h, m_content.colours);
        if (stored.data.size() < need)
            m_problems << QCoreApplication::translate(
                              "Player", "节目%1的数据只有%2字节，%3帧需要%4字节；缺少的部分显示为暗。")
                              .arg(k + 1)
                              .arg(stored.data.size())
                              .arg(frames)
                              .arg(need);
        // Frames the data does not reach would all be dark: they are not built,
        // so a damaged page count cannot make the player hold hundreds of them.
        const qint64 frameBytes = std::max(1, frameByteCount(w, h, m_content.colours));
        // Rounds up to whole frames: 1000 bytes with 256-byte frames reaches 4 frames, the last
        // one partly filled. frameBytes is at least 1, so this never divides by zero.
        const qint64 reached = (stored.data.size() + frameBytes - 1) / frameBytes;
        p.frames = decodeFrames(stored.data, w, h, m_content.colours,
                                static_cast<int>(std::min<qint64>(frames, reached)));
        m_programs.push_back(std::move(p));
    }
}

const std::vector<LedImage>& Player::programFrames(int k) const
{
    // A static empty vector lets an out-of-range index still return a reference that stays valid.
    static const std::vector<LedImage> none;
    return k >= 0 && static_cast<size_t>(k) < m_programs.size() ? m_programs[static_cast<size_t>(k)].frames
                                                                : none;
}

void Player::reset()
{
    m_wallMs = m_animMs = m_chunkWall = m_chunkAnim = 0;
    m_current = -1;
    m_runs = 0;
    m_idleUntil = 0;
    m_zones.clear();
    m_screen = LedImage(m_content.screenWidth, m_content.screenHeight);
    // When lit but no program plays now, the first recheck is due one second into playback.
    if (isLit() && !startNextProgram(0))
        m_idleUntil = kIdleRecheckMs;
}

void Player::setClockAtStart(const QDateTime& clock)
{
    if (clock.isValid())
        m_clockStart = clock;
    reset();
}

void Player::applySettings(const SignContent& settings)
{
    // The power and pause flags follow incoming settings only when those settings change, so
    // resending the same settings leaves any other change to the flags in place.
    if (settings.powerOn != m_content.powerOn)
        m_powerOn = settings.powerOn;
    if (settings.paused != m_content.paused)
        m_paused = settings.paused;
    m_content.powerOn = settings.powerOn;
    m_content.paused = settings.paused;
    m_content.brightness = settings.brightness;
    m_content.powerTimer = settings.powerTimer;
    m_content.border = settings.border;
    m_content.clockOffsetMs = settings.clockOffsetMs;
}

void Player::setClock(const QDateTime& now)
{
    // Shifts the start clock back by the elapsed wall time, so the start plus the elapsed time
    // reads as now.
    if (now.isValid())
        m_clockStart = now.addMSecs(-m_wallMs);
}

void Player::tick(qint64 ms)
{
    // Work in pieces that do not cross a minute of the card's clock, so that
    // the power timer switches at its minute and not somewhere in a long tick.
    while (ms > 0) {
        const qint64 intoMinute = clock().time().msecsSinceStartOfDay() % 60000;
        // If the clock stands at 12:00:45.500, intoMinute is 45500 and this piece is at most 14500
        // ms.
        const qint64 chunk = std::min(ms, 60000 - intoMinute);
        m_chunkWall = m_wallMs;
        // Chunk start values that clockAtAnimation uses to turn animation times inside this chunk
        // into clock times.
        m_chunkAnim = m_animMs;
        // Wall time, and with it the clock, always advances; animation time stands still while
        // dark or paused.
        if (isLit() && !m_paused)
            advanceAnimation(m_animMs + chunk);
        m_wallMs += chunk;
        ms -= chunk;
    }
}

LedImage Player::frameAt(qint64 ms)
{
    // Playback only runs forward, so asking for an earlier time replays from the start.
    if (ms < m_wallMs)
        reset();
    tick(ms - m_wallMs);
    return frame();
}

void Player::step()
{
    // Unpauses for the duration of the tick, so step advances exactly to the next event even when
    // paused.
    const bool paused = m_paused;
    m_paused = false;
    tick(msToNextEvent());
    m_paused = paused;
}

QDateTime Player::clockAtAnimation(qint64 t) const
{
    // If the chunk began at wall 60000 and animation 40000, then animation time 41000 maps to the
    // start clock plus 61000 ms.
    return m_clockStart.addMSecs(m_chunkWall + (t - m_chunkAnim));
}

void Player::advanceAnimation(qint64 target)
{
    while (m_animMs < target) {
        if (m_current < 0) {
            if (m_animMs >= m_idleUntil && startNextProgram(m_animMs))
                continue;
            // Pushes the recheck at least 1 ms ahead so the loop always progresses, then jumps
            // straight to the recheck or the target.
            m_idleUntil = std::max(m_idleUntil, m_animMs + 1);
            m_animMs = std::min(target, m_idleUntil);
            continue;
        }
        // Zones never advance beyond the program's end, so the next program starts exactly at that
        // moment.
        const qint64 until = std::min(target, m_programEnd);
        for (ZoneRun& run : m_zones)
            advanceZone(run, until);
        m_animMs = until;
        if (m_animMs < m_programEnd)
            continue;
        // Keeps the ending program's last picture, so zones of the next program without clearFirst
        // enter over it.
        m_screen = compose(m_animMs, clockAtAnimation(m_animMs));
        if (!startNextProgram(m_animMs)) {
            m_current = -1;
            m_zones.clear();
            m_screen = LedImage(m_content.screenWidth, m_content.screenHeight);
            m_idleUntil = m_animMs + kIdleRecheckMs;
        }
    }
}

bool Player::startNextProgram(qint64 at)
{
    const int n = static_cast<int>(m_programs.size());
    const QDateTime now = clockAtAnimation(at);
    for (int i = 1; i <= n; ++i) {
        // Searches from the program after the current one and checks the current one last. With
        // m_current -1, the search starts at program 0.
        const int k = (m_current + i + n) % n;
        const Prepared& p = m_programs[static_cast<size_t>(k)];
        if (!p.valid || p.index.usedSlots().empty() || !p.index.playsAt(now))
            continue;
        // When the only program that plays is the current one and nothing in it moves, it is not
        // restarted with fresh entry effects; its end is just pushed further out.
        if (k == m_current && programStandsStill()) {
            // Nothing would move: the card just goes on showing it.
            m_programEnd = at + programLength();
            return true;
        }
        startProgram(k, at);
        return true;
    }
    return false;
}

void Player::startProgram(int k, qint64 at)
{
    const Prepared& p = m_programs[static_cast<size_t>(k)];
    m_current = k;
    ++m_runs;
    m_programStart = at;
    m_zones.clear();
    // Card class 'A' uses the speed byte as the level; other classes subtract one.
    const int levelOffset = m_content.cardClass == 'A' ? 0 : 1;
    for (int slot : p.index.usedSlots()) {
        ZoneRun run;
        run.zone = p.index.zone(slot);
        const IndexZone& z = run.zone;
        run.clock = z.type == 1;
        // Page i of every zone is cut from decoded frame i. A clock zone without any decoded frame
        // gets a blank page.
        const int pages = run.clock ? 1 : std::min<int>(z.pages(), static_cast<int>(p.frames.size()));
        for (int i = 0; i < pages; ++i)
            run.pages.push_back(i < static_cast<int>(p.frames.size())
                                    ? p.frames[static_cast<size_t>(i)].copy(z.x, z.y, z.width, z.height)
                                    : LedImage(z.width, z.height));
        // A speed byte of 6 on a non-'A' card gives level 5, so 50 ms per step. Levels are clamped
        // to 1..40, which means 10..400 ms.
        run.stepMs = kMsPerStepAndLevel * std::clamp(z.speedByte - levelOffset, 1, 40);
        LedImage before =
            z.clearFirst ? LedImage(z.width, z.height) : m_screen.copy(z.x, z.y, z.width, z.height);
        startEntry(run, at, std::move(before));
        m_zones.push_back(std::move(run));
    }
    // Must come after the zones are built, since programLength measures them.
    m_programEnd = at + programLength();
}

uint32_t Player::seedFor(const ZoneRun& run) const
{
    // A deterministic seed: random effects repeat on a replay but differ between zones, entries
    // and program runs.
    return static_cast<uint32_t>(m_current) * 1000003U + static_cast<uint32_t>(run.zone.slot) * 7919U +
           static_cast<uint32_t>(run.entryNo) * 31U + static_cast<uint32_t>(m_runs) * 104729U;
}

void Player::startEntry(ZoneRun& run, qint64 at, LedImage before) const
{
    const IndexZone& z = run.zone;
    // Pages cycle with the entry count: entry 4 of a 3-page zone shows page 1.
    run.page = run.pages.empty() ? 0 : run.entryNo % static_cast<int>(run.pages.size());
    run.effect = resolveEffect(z.effect, seedFor(run));
    run.steps = run.pages.empty() ? 0 : effectSteps(run.effect, z.width, z.height);
    run.before = std::move(before);
    run.entryStart = at;
    run.entryEnd = at + run.steps * run.stepMs;
    // A stay of 255 holds the page forever, as do clock zones and zones without pages.
    if (run.pages.empty() || run.clock || z.stay == 255)
        run.holdEnd = kForever;
    else // every page shows for at least one step, so time always moves on
        run.holdEnd = std::max(run.entryEnd + z.stay * qint64(1000), at + run.stepMs);
}

void Player::advanceZone(ZoneRun& run, qint64 t) const
{
    // A large jump can start several entries in one call. Each new entry starts at the previous
    // hold end rather than at t, so timing never drifts.
    while (run.holdEnd != kForever && t >= run.holdEnd) {
        LedImage before = run.pages[static_cast<size_t>(run.page)];
        ++run.entryNo;
        startEntry(run, run.holdEnd, std::move(before));
    }
}

// Measures one pass over every page by replaying the entries on a copy. For example, 3 pages with
// 1000 ms entries and a 2 s stay end at 3000, 6000 and 9000, so the pass takes 9000 ms.
qint64 Player::passLength(const ZoneRun& run) const
{
    if (run.pages.empty())
        return 0;
    const qint64 entry = run.entryEnd - run.entryStart;
    if (run.clock)
        return entry + (run.zone.stay == 255 ? kFixedPageMs : run.zone.stay * qint64(1000));
    ZoneRun sim = run;
    for (size_t i = 0;; ++i) {
        // A page that holds forever ends the pass kFixedPageMs after its entry finishes.
        if (sim.holdEnd == kForever)
            return sim.entryEnd - run.entryStart + kFixedPageMs;
        if (i + 1 >= run.pages.size())
            return sim.holdEnd - run.entryStart;
        ++sim.entryNo;
        // Only timing matters here, so an empty before-image is enough.
        startEntry(sim, sim.holdEnd, LedImage());
    }
}

qint64 Player::programLength() const
{
    const Prepared& p = m_programs[static_cast<size_t>(m_current)];
    // A positive play mode fixes the program length in seconds. Otherwise the longest zone pass
    // decides, with a minimum of one second.
    if (p.index.playMode > 0)
        return p.index.playMode * qint64(1000);
    qint64 longest = 0;
    for (const ZoneRun& run : m_zones)
        longest = std::max(longest, passLength(run));
    return std::max<qint64>(longest, 1000);
}

bool Player::programStandsStill() const
{
    return std::all_of(m_zones.begin(), m_zones.end(), [this](const ZoneRun& run) {
        // A zone stands still when it has no pages, or when it holds forever and its entry has
        // finished.
        return run.pages.empty() || (run.holdEnd == kForever && m_animMs >= run.entryEnd);
    });
}

LedImage Player::composeZone(const ZoneRun& run, qint64 t, const QDateTime& now) const
{
    if (run.pages.empty())
        return LedImage(run.zone.width, run.zone.height);
    LedImage page = run.pages[static_cast<size_t>(run.page)];
    if (run.clock)
        drawClockZone(page, run.zone, now, m_content.colours);
    if (t >= run.entryEnd || run.steps == 0)
        return page;
    // With 50 ms steps, 130 ms into the entry gives step 2.
    const int step = static_cast<int>((t - run.entryStart) / run.stepMs);
    return composeEntry(run.effect, run.before, page, step);
}

LedImage Player::compose(qint64 t, const QDateTime& now) const
{
    LedImage screen(m_content.screenWidth, m_content.screenHeight);
    for (const ZoneRun& run : m_zones)
        screen.blit(composeZone(run, t, now), run.zone.x, run.zone.y);
    return screen;
}

LedImage Player::frame() const
{
    if (!isLit())
        return LedImage(m_content.screenWidth, m_content.screenHeight);
    LedImage image = compose(m_animMs, clock());
    if (m_content.border)
        drawBorder(image);
    return image;
}

// The flowing border: dashes of four lit and four dark LEDs running clockwise
// round the outermost ring, one LED per 50 ms of playing time.
void Player::drawBorder(LedImage& image) const
{
    const int w = image.width, h = image.height;
    if (w < 2 || h < 2)
        return;
    // Two-colour content draws the border in yellow, anything else in red.
    const uint8_t colour = m_content.colours == 2 ? LedImage::Yellow : LedImage::Red;
    // The offset advances by one LED every 50 ms and repeats every 8.
    const int offset = static_cast<int>((m_animMs / kBorderStepMs) % (2 * kBorderDash));
    int i = 0;
    auto put = [&](int x, int y) {
        // The positive modulo handles i < offset. With offset 1, position 0 is dark and positions
        // 1..4 are lit, so the dashes move clockwise.
        if (((i - offset) % (2 * kBorderDash) + 2 * kBorderDash) % (2 * kBorderDash) < kBorderDash)
            image.set(x, y, colour);
        else
            image.set(x, y, LedImage::Off);
        ++i;
    };
    for (int x = 0; x < w; ++x)
        put(x, 0);
    // The side loops visit each corner once, so a w×h ring has 2w + 2h − 4 LEDs.
    for (int y = 1; y < h; ++y)
        put(w - 1, y);
    for (int x = w - 2; x >= 0; --x)
        put(x, h - 1);
    for (int y = h - 2; y >= 1; --y)
        put(0, y);
}

bool Player::isLit() const
{
    if (!m_powerOn)
        return false;
    if (!m_content.powerTimer)
        return true;
    const PowerTimer& t = *m_content.powerTimer;
    const int on = t.onHour * 60 + t.onMinute, off = t.offHour * 60 + t.offMinute;
    // Equal on and off times mean the timer never switches the sign off.
    return on == off || inPeriod(minuteOf(clock()), on, off);
}

int Player::brightnessLevel() const
{
    if (!m_content.brightness)
        return kMaxLevel;
    const BrightnessSchedule& b = *m_content.brightness;
    const int day = b.dayHour * 60 + b.dayMinute, night = b.nightHour * 60 + b.nightMinute;
    // Equal day and night times mean it is always day.
    const bool isDay = day == night || inPeriod(minuteOf(clock()), day, night);
    return std::clamp(isDay ? b.dayLevel : b.nightLevel, 1, kMaxLevel);
}

qint64 Player::msToNextEvent() const
{
    // While idle, the next event is the recheck, at least 1 ms away.
    if (m_current < 0)
        return std::max<qint64>(1, m_idleUntil - m_animMs);
    // The nearest of the program end, any unfinished entry end and any finite hold end.
    qint64 next = m_programEnd - m_animMs;
    for (const ZoneRun& run : m_zones) {
        if (m_animMs < run.entryEnd)
            next = std::min(next, run.entryEnd - m_animMs);
        else if (run.holdEnd != kForever)
            next = std::min(next, run.holdEnd - m_animMs);
    }
    return std::max<qint64>(1, next);
}

PlayerStatus Player::status() const
{
    PlayerStatus s;
    // m_current of -1 reports 0, which line() shows as no program playing.
    s.program = m_current + 1;
    s.programs = static_cast<int>(m_programs.size());
    s.lit = isLit();
    s.paused = m_paused;
    s.brightness = brightnessLevel();
    s.clock = clock();
    for (const ZoneRun& run : m_zones)
        s.zones.push_back(ZoneStatus{run.zone.slot, run.pages.empty() ? 0 : run.page + 1,
                                     static_cast<int>(run.pages.size()), run.zone.effect, run.effect,
                                     m_animMs < run.entryEnd, run.clock});
    return s;
}

} // namespace dotsign
