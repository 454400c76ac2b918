// The serial link's costs: the CPU time a reply wait burns while nothing
// comes back (it must sleep in the event loop, not spin), the overhead of a
// whole exchange against a card that answers at once, and how close a whole
// download at 115200 bit/s comes to the time its bytes need on the wire.

#include "download/cardsink.h"
#include "download/programrender.h"
#include "exchange/transport.h"
#include "link/signconnection.h"
#include "project/projectfile.h"
#include "project/projectfolder.h"
#include "protocol/frames.h"
#include "render/fonts.h"
#include "sim/virtualcard.h"

#include <QEventLoop>
#include <QGuiApplication>
#include <QSerialPort>
#include <QTemporaryDir>
#include <QTimer>
#include <algorithm>
#include <benchmark/benchmark.h>
#include <ctime>
#include <memory>

#include <sys/ioctl.h>

using namespace dotsign;

namespace {

double processCpuSeconds()
{
    timespec ts{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &ts);
    return static_cast<double>(ts.tv_sec) + static_cast<double>(ts.tv_nsec) / 1e9;
}

double wallSeconds()
{
    timespec ts{};
    clock_gettime(CLOCK_MONOTONIC, &ts);
    return static_cast<double>(ts.tv_sec) + static_cast<double>(ts.tv_nsec) / 1e9;
}

// The way the port was driven before: QSerialPort opened, set up field by
// field (each setting its own tcsetattr), and closed for every frame. Kept
// here as the yardstick the download below is measured against.
class QSerialPortPerFrame : public Transport
{
public:
    explicit QSerialPortPerFrame(const SerialSettings& settings) : m_settings(settings)
    {
        m_clock.start();
        QObject::connect(&m_port, &QSerialPort::readyRead, this, &Transport::readyRead);
    }
    Status open() override
    {
        if (m_port.isOpen())
            return Status::success();
        m_port.setPortName(m_settings.portName);
        m_port.setBaudRate(m_settings.baudRate);
        m_port.setDataBits(QSerialPort::Data8);
        m_port.setParity(QSerialPort::NoParity);
        m_port.setStopBits(QSerialPort::OneStop);
        m_port.setFlowControl(QSerialPort::NoFlowControl);
        if (!m_port.open(QIODevice::ReadWrite))
            return Status::failure(m_port.errorString());
        m_port.setDataTerminalReady(true);
        m_port.setRequestToSend(false);
        m_port.clear(QSerialPort::Input);
        m_port.clearError();
        return Status::success();
    }
    bool isOpen() const override { return m_port.isOpen(); }
    void close() override { m_port.close(); }
    Status write(const QByteArray& bytes) override
    {
        if (m_port.write(bytes) != bytes.size())
            return Status::failure(m_port.errorString());
        const qint64 wireMs = (bytes.size() * 10 * 1000 + m_settings.baudRate - 1) / m_settings.baudRate;
        m_wireDoneMs = std::max(m_wireDoneMs, m_clock.elapsed()) + wireMs;
        m_port.flush();
        return Status::success();
    }
    Status drain(int timeoutMs) override
    {
        QElapsedTimer waited;
        waited.start();
        while (waited.elapsed() < timeoutMs) {
            int queued = 0;
            ::ioctl(static_cast<int>(m_port.handle()), TIOCOUTQ, &queued);
            if (m_port.bytesToWrite() == 0 && queued == 0 && m_clock.elapsed() >= m_wireDoneMs)
                return Status::success();
            const qint64 left = m_wireDoneMs - m_clock.elapsed();
            QEventLoop loop;
            QTimer::singleShot(left > 0 ? static_cast<int>(left) : 5, Qt::PreciseTimer, &loop,
                               &QEventLoop::quit);
            loop.exec();
        }
        return Status::failure(QStringLiteral("not drained"));
    }
    QByteArray readAll() override { return m_port.readAll(); }

private:
    const SerialSettings& m_settings;
    QSerialPort m_port;
    QElapsedTimer m_clock;
    qint64 m_wireDoneMs = 0;
};

// The serial transport with the drain it had before it kept time to the
// microsecond: the wire time of each write rounded up to a whole millisecond
// and waited out on a millisecond timer. With a card whose timers also round
// up to the millisecond (CardOptions::timerGrainUs = 1000) it is the link as
// it was, measured in the same run as the link as it is.
class MillisecondDrain : public Transport
{
public:
    explicit MillisecondDrain(const SerialSettings& settings) : m_inner(settings), m_settings(settings)
    {
        m_clock.start();
        QObject::connect(&m_inner, &Transport::readyRead, this, &Transport::readyRead);
        QObject::connect(&m_inner, &Transport::failed, this, &Transport::failed);
    }
    Status open() override { return m_inner.open(); }
    bool isOpen() const override { return m_inner.isOpen(); }
    void close() override { m_inner.close(); }
    Status write(const QByteArray& bytes) override
    {
        const qint64 wireMs = (bytes.size() * 10 * 1000 + m_settings.baudRate - 1) / m_settings.baudRate;
        m_wireDoneMs = std::max(m_wireDoneMs, m_clock.elapsed()) + wireMs;
        return m_inner.write(bytes);
    }
    Status drain(int timeoutMs) override
    {
        if (const Status drained = m_inner.drain(timeoutMs); !drained)
            return drained;
        while (m_clock.elapsed() < m_wireDoneMs) {
            QEventLoop loop;
            QTimer::singleShot(static_cast<int>(m_wireDoneMs - m_clock.elapsed()), Qt::PreciseTimer, &loop,
                               &QEventLoop::quit);
            loop.exec();
        }
        return Status::success();
    }
    QByteArray readAll() override { return m_inner.readAll(); }

private:
    SerialTransport m_inner;
    const SerialSettings& m_settings;
    QElapsedTimer m_clock;
    qint64 m_wireDoneMs = 0;
};

struct Rig
{
    explicit Rig(char cardClass) : card(options(cardClass))
    {
        card.start();
        state.screen.cardModel = QStringLiteral("B类卡");
        state.screen.cardAddress = 1;
        state.serial.portName = card.portPath();
        state.serial.baudRate = 115200;
        transport = std::make_unique<SerialTransport>(state.serial);
        exchange = std::make_unique<FrameExchange>(*transport, link, projectEndpoint(state).cardLine());
    }
    static CardOptions options(char cardClass)
    {
        CardOptions o;
        o.cardClass = cardClass;
        return o;
    }
    ProjectDocument state;
    LinkState link;
    VirtualCard card;
    std::unique_ptr<SerialTransport> transport;
    std::unique_ptr<FrameExchange> exchange;
};

// One exchange whose 1000 ms wait runs out: cpu_percent is the share of one
// core the process used over the whole exchange.
void BM_WaitWithoutReply(benchmark::State& s)
{
    Rig rig('A'); // a silent card
    const QByteArray frame = powerFrame(1, 1);
    double cpu = 0, wall = 0;
    for (auto _ : s) {
        const double c0 = processCpuSeconds(), w0 = wallSeconds();
        const ExchangeResult r = rig.exchange->send(frame, 1000);
        cpu += processCpuSeconds() - c0;
        wall += wallSeconds() - w0;
        benchmark::DoNotOptimize(r.acknowledged);
    }
    s.counters["cpu_percent"] = wall > 0 ? 100.0 * cpu / wall : 0;
}
BENCHMARK(BM_WaitWithoutReply)->Iterations(3)->Unit(benchmark::kMillisecond)->UseRealTime();

// Open, write, drain, acknowledgement, close against a card on the same thread.
void BM_ExchangeRoundTrip(benchmark::State& s)
{
    Rig rig('B');
    const QByteArray frame = powerFrame(1, 1);
    int acknowledged = 0;
    for (auto _ : s)
        acknowledged += rig.exchange->send(frame, 1000).acknowledged ? 1 : 0;
    s.counters["acknowledged"] = benchmark::Counter(acknowledged, benchmark::Counter::kAvgIterations);
}
BENCHMARK(BM_ExchangeRoundTrip)->Unit(benchmark::kMicrosecond)->UseRealTime();

// One open and close of the port, as every exchange does: argument 0 the
// port driven the former way, 1 the serial transport.
void BM_PortOpenClose(benchmark::State& s)
{
    VirtualCard card;
    card.start();
    SerialSettings serial{card.portPath(), 115200};
    std::unique_ptr<Transport> transport;
    if (s.range(0) == 0)
        transport = std::make_unique<QSerialPortPerFrame>(serial);
    else
        transport = std::make_unique<SerialTransport>(serial);
    s.SetLabel(s.range(0) == 0 ? "QSerialPort per frame (before)" : "SerialTransport (after)");
    for (auto _ : s) {
        if (!transport->open())
            s.SkipWithError("open failed");
        transport->close();
    }
}
BENCHMARK(BM_PortOpenClose)->Arg(0)->Arg(1)->Unit(benchmark::kMicrosecond)->UseRealTime();

// The sample project downloaded to a virtual card that takes the wire time of
// every byte at 115200 bit/s, both ways. wire_ms is what the frames and the
// replies need on the wire; per_frame_ms what each exchange costs on top
// (opening and closing the port, waking up), once the time spent rendering
// (render_ms) is set apart; wall_over_wire and link_over_wire the ratios
// with and without the rendering.
// Argument 0: the port driven the former way (QSerialPortPerFrame) with the
// card's millisecond timers; 1: the serial transport with millisecond timers
// in its drain and in the card; 2: the serial transport and the card as they
// are, on the microsecond.
void BM_SampleDownloadAt115200(benchmark::State& s)
{
    installLedFontSubstitutions();
    QTemporaryDir root;
    ProjectDocument state;
    prepareProjectFolder(state, root.path(), QStringLiteral(DOTSIGN_SOURCE_DIR "/samples/Project"));
    LoadProject(state, state.projectFilePath);
    state.hw.colourThreshold = state.screen.colourThreshold;
    state.screen.cardModel = QStringLiteral("B类卡");
    CardOptions options;
    options.baudRate = 115200;
    options.timerGrainUs = s.range(0) < 2 ? 1000 : 0;
    VirtualCard card(options);
    card.start();
    state.serial.portName = card.portPath();
    state.serial.baudRate = 115200;
    LinkState link;
    std::unique_ptr<Transport> transport;
    if (s.range(0) == 0) {
        transport = std::make_unique<QSerialPortPerFrame>(state.serial);
        s.SetLabel("QSerialPort per frame, millisecond timers");
    } else if (s.range(0) == 1) {
        transport = std::make_unique<MillisecondDrain>(state.serial);
        s.SetLabel("SerialTransport, millisecond timers (before)");
    } else {
        transport = std::make_unique<SerialTransport>(state.serial);
        s.SetLabel("SerialTransport, microsecond timers (after)");
    }
    FrameExchange exchange(*transport, link, projectEndpoint(state).cardLine());
    LedPlanes planes;
    double wall = 0, wire = 0, render = 0;
    qint64 frames = 0;
    std::vector<qint64> gaps;
    for (auto _ : s) {
        // What the download spends rendering (and saving the bitmaps) before
        // each program goes out, timed on its own.
        RenderWriteBack writeBack(state, {});
        const double r0 = wallSeconds();
        for (int n = 1; n <= state.screen.programCount; ++n)
            writeBack.apply(renderProgram(state, planes, n));
        render += wallSeconds() - r0;
        card.clearLog();
        DownloadObserver observer;
        observer.rendered = writeBack.hook();
        const double w0 = wallSeconds();
        const Status status = downloadToCard(state, exchange, planes, observer);
        wall += wallSeconds() - w0;
        if (!status)
            s.SkipWithError(status.message.toUtf8().constData());
        qint64 bytes = 0;
        const std::vector<LoggedFrame>& log = card.log();
        for (size_t i = 0; i < log.size(); ++i) {
            bytes += log[i].bytes.size() + log[i].answer.size();
            // From the card's last byte of one frame to the first of the
            // next, less the answer's own wire time: the answer's way back
            // and the host's turn-around (the median leaves out the gaps in
            // which the next program is rendered).
            if (i + 1 < log.size())
                gaps.push_back(log[i + 1].firstByteUs - log[i].lastByteUs -
                               log[i].answer.size() * 10LL * 1000 * 1000 / 115200);
        }
        wire += bytes * 10.0 / 115200;
        frames += static_cast<qint64>(card.log().size());
    }
    s.counters["wall_ms"] = benchmark::Counter(wall * 1000, benchmark::Counter::kAvgIterations);
    s.counters["wire_ms"] = benchmark::Counter(wire * 1000, benchmark::Counter::kAvgIterations);
    s.counters["frames"] =
        benchmark::Counter(static_cast<double>(frames), benchmark::Counter::kAvgIterations);
    std::sort(gaps.begin(), gaps.end());
    s.counters["turnaround_ms"] = gaps.empty() ? 0 : static_cast<double>(gaps[gaps.size() / 2]) / 1000;
    s.counters["render_ms"] = benchmark::Counter(render * 1000, benchmark::Counter::kAvgIterations);
    s.counters["per_frame_ms"] = frames > 0 ? (wall - render - wire) * 1000 / static_cast<double>(frames) : 0;
    s.counters["wall_over_wire"] = wire > 0 ? wall / wire : 0;
    s.counters["link_over_wire"] = wire > 0 ? (wall - render) / wire : 0;
}
BENCHMARK(BM_SampleDownloadAt115200)
    ->Arg(0)
    ->Arg(1)
    ->Arg(2)
    ->Iterations(10)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();

} // namespace

int main(int argc, char** argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
