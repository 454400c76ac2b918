#include "sim/virtualcard.h"

#include "protocol/frames.h"
#include "protocol/programframes.h"
#include "sim/framemeaning.h"

#include <QCoreApplication>
#include <QFileInfo>
#include <QTimer>
#include <algorithm>
#include <cerrno>
#include <sys/timerfd.h>
#include <unistd.h>

namespace dotsign {

namespace {

// An incomplete frame followed by this much silence is given up: the host
// has moved on (its port vanished mid-frame, or it was noise).
constexpr qint64 kIdleResetUs = 200 * 1000;

uint8_t at(const QByteArray& b, int i)
{
    return static_cast<uint8_t>(b.at(i));
}

// The bytes of a settings frame that describe the screen's hardware: all but
// the address, the power times and the brightness.
QByteArray hardwareOf(const QByteArray& frame)
{
    QByteArray hw = frame;
    hw[screenset::kAddress] = 0;
    for (int i = screenset::kPowerOn; i <= screenset::kNightFrom + 1; ++i)
        hw[i] = 0;
    return hw;
}

bool isSettingsFrame(const QByteArray& frame)
{
    const CardParser::Result r = CardParser::matchStart(frame);
    return r.match == CardParser::Match::Complete && r.kind == CardFrameKind::ScreenSettings &&
           r.length == frame.size();
}

} // namespace

VirtualCard::VirtualCard(CardOptions options, QObject* parent)
    : QObject(parent), m_options(std::move(options))
{
    m_memory.address = m_options.address;
    m_memory.settings = defaultCardSettings(m_options.address);
    m_elapsed.start();
}

VirtualCard::~VirtualCard()
{
    stop();
    m_wakeNotifier.reset();
    if (m_wakeFd >= 0)
        ::close(m_wakeFd);
}

Status VirtualCard::start()
{
    if (m_pty)
        return Status::success();
    QString error;
    m_pty = PtyPair::open(&error);
    if (!m_pty)
        return Status::failure(QStringLiteral("pseudo-terminal: %1").arg(error));
    ++m_line;
    m_notifier = std::make_unique<QSocketNotifier>(m_pty->masterFd(), QSocketNotifier::Read);
    connect(m_notifier.get(), &QSocketNotifier::activated, this, &VirtualCard::onReadable);
    return Status::success();
}

void VirtualCard::stop()
{
    m_notifier.reset();
    m_pty.reset();
}

qint64 VirtualCard::byteUs() const
{
    return m_options.baudRate > 0 ? 10LL * 1000 * 1000 / m_options.baudRate : 0;
}

void VirtualCard::onReadable()
{
    if (!m_pty)
        return;
    char buf[4096];
    const ssize_t n = ::read(m_pty->masterFd(), buf, sizeof buf);
    if (n <= 0) {
        if (n < 0 && (errno == EAGAIN || errno == EINTR))
            return;
        m_notifier->setEnabled(false); // the line is gone; do not spin on it
        return;
    }
    const qint64 now = nowUs();
    if (m_parser.hasPending() && now - std::max(m_lastReadUs, m_lineFreeUs) > kIdleResetUs)
        for (const CardFrame& f : m_parser.flush())
            receive(f);
    m_lastReadUs = now;

    std::vector<qint64> times;
    times.reserve(static_cast<size_t>(n));
    for (ssize_t i = 0; i < n; ++i) {
        m_lineFreeUs = std::max(now, m_lineFreeUs) + byteUs();
        times.push_back(m_lineFreeUs);
    }
    for (const CardFrame& f : m_parser.feed(QByteArray(buf, static_cast<int>(n)), now, times)) {
        const qint64 wait = f.lastByteUs - now;
        if (wait <= 0)
            receive(f);
        else
            after(wait, [this, f] { receive(f); });
    }
}

void VirtualCard::after(qint64 delayUs, std::function<void()> what)
{
    if (delayUs <= 0) {
        what();
        return;
    }
    if (const qint64 grain = m_options.timerGrainUs; grain > 1)
        delayUs = (delayUs + grain - 1) / grain * grain;
    // Equal times keep their order: a frame is taken before the answer to
    // the one after it leaves.
    m_due.emplace(nowUs() + delayUs, std::move(what));
    armWake();
}

void VirtualCard::armWake()
{
    if (m_wakeFd < 0) {
        m_wakeFd = ::timerfd_create(CLOCK_MONOTONIC, TFD_NONBLOCK | TFD_CLOEXEC);
        if (m_wakeFd < 0) {
            // No timerfd: a millisecond timer still delivers, a little late.
            const qint64 leftUs = m_due.empty() ? 0 : m_due.begin()->first - nowUs();
            QTimer::singleShot(static_cast<int>(std::max<qint64>(0, (leftUs + 999) / 1000)), Qt::PreciseTimer,
                               this, &VirtualCard::onWake);
            return;
        }
        m_wakeNotifier = std::make_unique<QSocketNotifier>(m_wakeFd, QSocketNotifier::Read);
        connect(m_wakeNotifier.get(), &QSocketNotifier::activated, this, &VirtualCard::onWake);
    }
    itimerspec spec{};
    if (!m_due.empty()) {
        // Zero would disarm the timer: anything already due fires at once.
        const qint64 leftUs = std::max<qint64>(1, m_due.begin()->first - nowUs());
        spec.it_value.tv_sec = static_cast<time_t>(leftUs / 1000000);
        spec.it_value.tv_nsec = static_cast<long>(leftUs % 1000000) * 1000;
    }
    ::timerfd_settime(m_wakeFd, 0, &spec, nullptr);
}

void VirtualCard::onWake()
{
    if (m_wakeFd >= 0) {
        uint64_t expirations = 0;
        const ssize_t n = ::read(m_wakeFd, &expirations, sizeof expirations);
        Q_UNUSED(n); // EAGAIN: re-armed earlier, nothing to take
    }
    // What runs may schedule more (an answer after its frame); it is taken
    // off the list first.
    while (!m_due.empty() && m_due.begin()->first <= nowUs()) {
        std::function<void()> what = std::move(m_due.begin()->second);
        m_due.erase(m_due.begin());
        what();
    }
    if (!m_due.empty() || m_wakeFd >= 0)
        armWake();
}

void VirtualCard::receive(const CardFrame& frame)
{
    LoggedFrame entry;
    entry.kind = frame.kind;
    entry.bytes = frame.bytes;
    entry.firstByteUs = frame.firstByteUs;
    entry.lastByteUs = frame.lastByteUs;
    entry.meaning = frameMeaning(frame.kind, frame.bytes);
    QByteArray answer = accept(entry);
    if (m_options.cardClass == 'A')
        answer.clear();
    if (!answer.isEmpty() && m_options.dropEveryNthAck > 0 && ++m_replies % m_options.dropEveryNthAck == 0) {
        entry.meaning += QStringLiteral(" (answer dropped)");
        answer.clear();
    }
    if (!entry.forUs)
        entry.meaning += QStringLiteral(" (not for us)");
    if (!answer.isEmpty())
        entry.answer = m_options.garbage + answer;
    if (m_log.size() >= 2 * kLogKept)
        m_log.erase(m_log.begin(), m_log.end() - static_cast<std::ptrdiff_t>(kLogKept));
    m_log.push_back(entry);
    // Listeners see the frame before the answer leaves, so a test can pull
    // the line away between the two.
    emit frameReceived(entry);
    if (!entry.answer.isEmpty())
        sendReply(entry.answer);
}

bool VirtualCard::addressedToUs(uint8_t address) const
{
    return address == m_options.address || address == kBroadcastAddress;
}

QByteArray VirtualCard::accept(LoggedFrame& e)
{
    const QByteArray& b = e.bytes;
    const QByteArray ack = ackReply(static_cast<uint8_t>(m_options.address));
    switch (e.kind) {
    case CardFrameKind::Garbage:
        return {};
    case CardFrameKind::Power:
    case CardFrameKind::Pause:
    case CardFrameKind::Border:
    case CardFrameKind::Light:
    case CardFrameKind::Timer:
        e.forUs = addressedToUs(at(b, taggedframe::kAddress));
        if (!e.forUs)
            return {};
        storeControl(e.kind, b);
        return ack;
    case CardFrameKind::ScreenSettings:
        e.forUs = true; // sent to every card on the line
        storeSettings(b);
        return ackReply(static_cast<uint8_t>(m_options.address));
    case CardFrameKind::ProgramIndex:
    case CardFrameKind::DataBlock:
    case CardFrameKind::EndOfProgram:
        e.forUs = addressedToUs(at(b, taggedframe::kAddress));
        if (!e.forUs)
            return {};
        storeDownload(e);
        return ack;
    default:
        return answerProbe(e);
    }
}

QByteArray VirtualCard::answerProbe(LoggedFrame& e)
{
    const QByteArray& b = e.bytes;
    const uint8_t own = static_cast<uint8_t>(m_options.address);
    switch (e.kind) {
    case CardFrameKind::ReadSettings:
        e.forUs = addressedToUs(at(b, kReadSettingsAddress));
        return e.forUs ? settingsReply() : QByteArray();
    case CardFrameKind::CommTest:
        e.forUs = at(b, kProbeAddress) == own;
        break;
    case CardFrameKind::UnitTest:
        e.forUs = at(b, kProbeAddress) == own || at(b, kProbeAddress) == 'T';
        break;
    case CardFrameKind::CommTestAll:
        e.forUs = true;
        break;
    case CardFrameKind::Discovery:
        // Discovery does not know the address; the card answers as card 1,
        // the address the host's target list stands at.
        e.forUs = true;
        return ackReply(1);
    default:
        return {};
    }
    return e.forUs ? ackReply(own) : QByteArray();
}

void VirtualCard::storeControl(CardFrameKind kind, const QByteArray& b)
{
    using namespace taggedframe;
    QByteArray& settings = m_memory.settings;
    if (kind == CardFrameKind::Power) {
        m_memory.power = at(b, powerframe::kState);
    } else if (kind == CardFrameKind::Pause) {
        m_memory.pause = at(b, pauseframe::kState);
    } else if (kind == CardFrameKind::Border) {
        m_memory.border = at(b, borderframe::kMode) == kBorderOn;
    } else if (kind == CardFrameKind::Light) {
        using namespace lightframe;
        m_memory.brightness = b.mid(kBody, closeTagAt(kLightLength) - kBody);
        // The card works by one set of settings: the brightness frame changes
        // them, and reading the settings back shows it.
        settings.replace(screenset::kDayFrom, 2, b.mid(kDayFrom, 2));
        settings.replace(screenset::kNightFrom, 2, b.mid(kNightFrom, 2));
        settings[screenset::kDayLevel] = b.at(kDayLevel);
        settings[screenset::kNightLevel] = b.at(kNightLevel);
    } else {
        m_memory.clock = b.mid(kBody, closeTagAt(kTimerLength) - kBody);
        settings.replace(screenset::kPowerOn, 2, b.mid(timerframe::kPowerOn, 2));
        settings.replace(screenset::kPowerOff, 2, b.mid(timerframe::kPowerOff, 2));
        setClockFrom(b);
    }
    remember(false);
}

// The clock frame sets the card's clock; the card keeps how far it is from
// the computer's, so that it runs on between runs as a card's clock does.
void VirtualCard::setClockFrom(const QByteArray& b)
{
    using namespace timerframe;
    const QDateTime cardTime(QDate(2000 + at(b, kDate), at(b, kDate + 1), at(b, kDate + 2)),
                             QTime(at(b, kTime), at(b, kTime + 1), at(b, kTime + 2)));
    if (cardTime.isValid())
        m_memory.clockOffsetMs = QDateTime::currentDateTime().msecsTo(cardTime);
}

void VirtualCard::storeSettings(const QByteArray& frame)
{
    m_memory.settings = frame;
    // The settings frame is how a card gets its address.
    const int address = at(frame, screenset::kAddress);
    if (address >= 1 && address <= 128)
        m_options.address = address;
    remember(false);
}

void VirtualCard::storeDownload(LoggedFrame& e)
{
    const QByteArray& b = e.bytes;
    auto& programs = m_memory.programs;
    if (e.kind == CardFrameKind::ProgramIndex) {
        const int number = at(b, indexframe::kProgramIndex) + 1;
        // The index says how many programs the card now holds: those of an
        // earlier, longer download are gone.
        const int count = std::max(number, static_cast<int>(at(b, indexframe::kProgramCount)));
        programs.erase(programs.upper_bound(count), programs.end());
        ProgramUpload& p = programs[number];
        p = ProgramUpload{};
        p.index = b;
    } else if (e.kind == CardFrameKind::DataBlock) {
        ProgramUpload& p = programs[at(b, datablock::kProgram)];
        const int block = at(b, datablock::kBlock);
        p.blocks[block] = b.mid(datablock::kData, kBlockDataSize);
        p.blockOrder.push_back(block);
    } else {
        programs[at(b, endframe::kProgram)].endCount = at(b, endframe::kCount);
        remember(true);
    }
}

void VirtualCard::useStore(const QString& path)
{
    if (path == m_storePath)
        return;
    m_storePath = path;
    LoadedMemory loaded = loadCardMemory(path, m_options.address);
    m_memory = std::move(loaded.memory);
    m_options.address = m_memory.address;
    m_new = loaded.state != StoreState::Loaded;
    if (loaded.state == StoreState::Damaged)
        m_storeNote = QCoreApplication::translate(
                          "VirtualCard", "虚拟控制卡的存储文件已损坏（%1），已另存为%2，控制卡从空卡开始。")
                          .arg(loaded.reason, QFileInfo(path).fileName() + QStringLiteral(".damaged"));
    else if (loaded.state == StoreState::New)
        m_storeNote = QCoreApplication::translate("VirtualCard", "虚拟控制卡里还没有节目，请先发送。");
    else
        m_storeNote.clear();
    m_stored = readCardMemoryBytes(path).value_or(QByteArray());
    watchStore();
    emit contentChanged(true);
}

void VirtualCard::watchStore()
{
    m_storeWatcher = std::make_unique<QFileSystemWatcher>();
    // The directory too: a save replaces the file by a rename, which ends a
    // watch on the file itself.
    const QString folder = QFileInfo(m_storePath).absolutePath();
    m_storeWatcher->addPath(folder);
    if (QFileInfo::exists(m_storePath))
        m_storeWatcher->addPath(m_storePath);
    connect(m_storeWatcher.get(), &QFileSystemWatcher::fileChanged, this, &VirtualCard::onStoreChanged);
    connect(m_storeWatcher.get(), &QFileSystemWatcher::directoryChanged, this, &VirtualCard::onStoreChanged);
}

void VirtualCard::onStoreChanged()
{
    if (QFileInfo::exists(m_storePath) && !m_storeWatcher->files().contains(m_storePath))
        m_storeWatcher->addPath(m_storePath);
    const std::optional<QByteArray> bytes = readCardMemoryBytes(m_storePath);
    if (!bytes || *bytes == m_stored)
        return; // gone, unreadable, or what this card wrote itself
    std::optional<CardMemory> memory = parseCardMemory(*bytes);
    if (!memory)
        return;
    m_stored = *bytes;
    m_memory = std::move(*memory);
    m_options.address = m_memory.address;
    m_new = false;
    m_storeNote.clear();
    emit contentChanged(true);
}

void VirtualCard::followScreen(const QByteArray& frame)
{
    if (!isSettingsFrame(frame) || frame == m_memory.followed)
        return;
    const QByteArray kept = m_memory.settings;
    const bool sameHardware =
        !m_memory.followed.isEmpty() && hardwareOf(frame) == hardwareOf(m_memory.followed);
    m_memory.followed = frame;
    // The brightness and power times of the project reach a card that has
    // been used only by the frames that carry them, as on a real sign.
    if (!m_new && sameHardware)
        return;
    m_memory.settings = frame;
    m_memory.settings[screenset::kAddress] = kept.at(screenset::kAddress);
    if (!m_new)
        for (int i = screenset::kPowerOn; i <= screenset::kNightFrom + 1; ++i)
            m_memory.settings[i] = kept.at(i);
    m_new = false;
    remember(false);
}

// Writes the memory back to the store, when there is one, and tells the
// listeners.
void VirtualCard::remember(bool programs)
{
    if (!m_storePath.isEmpty()) {
        m_memory.address = m_options.address;
        const Status saved = saveCardMemory(m_memory, m_storePath);
        if (saved)
            m_stored = cardMemoryJson(m_memory);
        if (!saved)
            m_storeNote = QCoreApplication::translate("VirtualCard", "虚拟控制卡的存储文件写不进去：%1")
                              .arg(saved.message);
        else if (!m_memory.programs.empty())
            m_storeNote.clear();
    }
    emit contentChanged(programs);
}

QByteArray VirtualCard::settingsReply() const
{
    QByteArray reply = m_memory.settings.mid(screenset::kReplyStart, kSettingsReplyLength);
    reply[settingsreply::kAddress] = static_cast<char>(m_options.address);
    reply[settingsreply::kCardClass] =
        static_cast<char>(m_options.cardClass == 'C' ? 3 : (m_options.cardClass == 'B' ? 2 : 1));
    return reply;
}

void VirtualCard::sendReply(const QByteArray& reply)
{
    const qint64 delayUs = m_options.ackDelayMs * 1000LL + reply.size() * byteUs();
    // An answer still on its way when the line vanished is lost with it,
    // even when a new line has come up meanwhile.
    auto write = [this, reply, line = m_line] {
        if (!m_pty || line != m_line)
            return;
        const ssize_t n = ::write(m_pty->masterFd(), reply.constData(), static_cast<size_t>(reply.size()));
        Q_UNUSED(n); // a host that stopped reading simply misses the answer
    };
    after(delayUs, write);
}

void VirtualCard::inject(const QByteArray& bytes)
{
    if (!m_pty || bytes.isEmpty())
        return;
    const ssize_t n = ::write(m_pty->masterFd(), bytes.constData(), static_cast<size_t>(bytes.size()));
    Q_UNUSED(n);
}

QString describeFrame(const LoggedFrame& frame)
{
    QString line = hexBytes(frame.bytes) + QStringLiteral("  # ") + frame.meaning;
    if (!frame.answer.isEmpty())
        line += QStringLiteral(" -> ") + hexBytes(frame.answer);
    return line;
}

} // namespace dotsign
