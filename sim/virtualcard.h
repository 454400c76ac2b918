#pragma once
// A virtual controller card on the master side of a pseudo-terminal. The host
// opens the slave path as its serial port and talks to it exactly as to a
// card on a cable: the card parses the byte stream by the fixed frame layouts,
// keeps what it was sent (settings, brightness, clock and power timer, power,
// pause, border, downloaded programs), acknowledges what it accepts with
// 0x60, its address, 0x00 (B and C classes; an A-class card never answers)
// and answers "SNDR" with its 33-byte settings reply.
//
// With a line speed set, bytes take their time on the simulated wire (10 bits
// each): a frame counts as received only when its last byte would have
// arrived, and a reply reaches the host only after its own wire time.
//
// The card's memory can live in a file (useStore), as a real card keeps it
// through a power cut: it is rewritten after every frame that changed what
// the card holds.

#include "sim/cardmemory.h"
#include "sim/cardparser.h"
#include "sim/pty.h"

#include <QElapsedTimer>
#include <QFileSystemWatcher>
#include <QObject>
#include <QSocketNotifier>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <vector>

namespace dotsign {

struct CardOptions
{
    int address = 1;
    char cardClass = 'B'; // 'A', 'B' or 'C'
    int ackDelayMs = 0;
    int dropEveryNthAck = 0; // 0: answer every frame
    QByteArray garbage;      // sent in front of every reply
    int baudRate = 0;        // 0: the wire takes no time
    // How finely the card keeps its wire and answer times: 0 to the
    // microsecond; 1000 rounds each wait up to a whole millisecond, as the
    // card once did (kept so the link benchmark can measure against it).
    int timerGrainUs = 0;
};

// One frame as the card saw it.
struct LoggedFrame
{
    CardFrameKind kind = CardFrameKind::Garbage;
    QByteArray bytes;
    QString meaning;
    qint64 firstByteUs = 0; // on the card's clock (microseconds since start)
    qint64 lastByteUs = 0;
    bool forUs = false; // addressed to this card (or to every card)
    QByteArray answer;  // what was sent back (empty: nothing)
};

class VirtualCard : public QObject
{
    Q_OBJECT
public:
    explicit VirtualCard(CardOptions options = {}, QObject* parent = nullptr);
    ~VirtualCard() override;

    // Creates the pseudo-terminal; the failure carries the system's reason.
    Status start();
    // Closes both sides: to the host the port has vanished.
    void stop();
    bool isRunning() const { return m_pty.has_value(); }
    QString portPath() const { return m_pty ? m_pty->slavePath() : QString(); }

    const CardOptions& options() const { return m_options; }
    void setOptions(const CardOptions& options) { m_options = options; }
    int address() const { return m_options.address; }

    // Puts raw bytes on the line towards the host at once (noise, replies a
    // real card would never send).
    void inject(const QByteArray& bytes);

    // Keeps the card's memory in the file at `path` from now on: what the
    // file holds replaces what the card held (a missing file is a new, empty
    // card; a damaged one is set aside and the card starts empty, with a
    // note). The same path again changes nothing.
    //
    // The card also follows the file: the window's virtual sign and the
    // sign service each run a card on the project's store, and what one of
    // them is sent and writes there replaces what the other holds, so both
    // show the one card. A file that does not read as a card memory (being
    // written by hand, say) is passed over until it does.
    void useStore(const QString& path);
    const QString& storePath() const { return m_storePath; }
    // Why the card started empty or could not keep its memory; empty when
    // its memory came from the store and was written back.
    const QString& storeNote() const { return m_storeNote; }
    bool isNew() const { return m_new; }

    // The screen the card is built into, as the host's settings frame
    // describes it. A new card takes the whole frame; afterwards the card
    // takes the screen's hardware (size, colours, unit board, scan, logic
    // levels, refresh, speed) whenever it differs from what it took last,
    // and keeps its address and the brightness and power times the control
    // frames gave it. The same screen again changes nothing.
    void followScreen(const QByteArray& settingsFrame);

    // What the card was last sent.
    std::optional<int> power() const { return m_memory.power; }
    std::optional<int> pause() const { return m_memory.pause; }
    std::optional<bool> border() const { return m_memory.border; }
    // day h, m, night h, m, day level, night level
    const QByteArray& brightness() const { return m_memory.brightness; }
    // yy mm dd wd hh mm ss, on h m, off h m
    const QByteArray& clock() const { return m_memory.clock; }
    // The card's clock minus the computer's, once a clock frame set it.
    std::optional<qint64> clockOffsetMs() const { return m_memory.clockOffsetMs; }
    // The settings the card works by: the last settings frame, with the
    // brightness and power times of later control frames written in.
    const QByteArray& settingsFrame() const { return m_memory.settings; }
    QByteArray settingsReply() const;
    const std::map<int, ProgramUpload>& programs() const { return m_memory.programs; }
    const CardMemory& memory() const { return m_memory; }
    // The frames the card saw, oldest first. A card that runs for weeks
    // keeps only the recent ones: at least the last kLogKept, at most twice
    // as many.
    static constexpr size_t kLogKept = 1000;
    const std::vector<LoggedFrame>& log() const { return m_log; }
    void clearLog() { m_log.clear(); }

    // Frames still arriving and answers still on their way on the
    // simulated wire.
    size_t pendingOnWire() const { return m_due.size(); }

    // Microseconds since the card started.
    qint64 nowUs() const { return m_elapsed.nsecsElapsed() / 1000; }

signals:
    void frameReceived(const dotsign::LoggedFrame& frame);
    // What the card plays changed: its programs (an end of program, another
    // store) or only its settings (a control or settings frame it took, a
    // clock set, another screen followed).
    void contentChanged(bool programs);

private:
    void onReadable();
    void receive(const CardFrame& frame);
    bool addressedToUs(uint8_t address) const;
    QByteArray accept(LoggedFrame& entry);
    QByteArray answerProbe(LoggedFrame& entry);
    void storeControl(CardFrameKind kind, const QByteArray& frame);
    void storeDownload(LoggedFrame& entry);
    void storeSettings(const QByteArray& frame);
    void setClockFrom(const QByteArray& timerFrame);
    void remember(bool programs);
    void watchStore();
    void onStoreChanged();
    void sendReply(const QByteArray& reply);
    qint64 byteUs() const;
    // Runs `what` `delayUs` from now (at once when not positive), on the
    // microsecond: a millisecond timer would add up to a millisecond to every
    // frame and every answer.
    void after(qint64 delayUs, std::function<void()> what);
    void armWake();
    void onWake();

    CardOptions m_options;
    std::optional<PtyPair> m_pty;
    std::unique_ptr<QSocketNotifier> m_notifier;
    CardParser m_parser;
    QElapsedTimer m_elapsed;
    qint64 m_lineFreeUs = 0; // when the simulated wire has delivered the last byte read
    qint64 m_lastReadUs = -1;
    int m_replies = 0;
    int m_line = 0; // counts the pseudo-terminals: an answer belongs to the line its frame came on
    // What is waiting for its moment on the wire (frames the card has not
    // finished receiving, answers on their way), by the card's clock.
    std::multimap<qint64, std::function<void()>> m_due;
    int m_wakeFd = -1; // a timerfd armed for the earliest of m_due
    std::unique_ptr<QSocketNotifier> m_wakeNotifier;

    CardMemory m_memory;
    QString m_storePath;
    QByteArray m_stored; // the store's bytes as this card last wrote or read them
    std::unique_ptr<QFileSystemWatcher> m_storeWatcher;
    QString m_storeNote;
    bool m_new = true;
    std::vector<LoggedFrame> m_log;
};

// "53 4E 44 ... # power on" lines for the record file.
QString describeFrame(const LoggedFrame& frame);

} // namespace dotsign
