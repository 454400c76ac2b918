#include "exchange/linklog.h"
#include "exchange/transport.h"

#include <QEventLoop>
#include <QFile>
#include <QTimer>
#include <algorithm>
#include <cerrno>
#include <csignal>
#include <cstring>

#include <fcntl.h>
#include <sys/file.h>
#include <sys/ioctl.h>
#include <sys/timerfd.h>
#include <termios.h>
#include <unistd.h>

namespace dotsign {

namespace {

constexpr int kBitsPerByte = 10; // start, 8 data, stop
// Once the wire time is up, the driver's queue is looked at again after the
// time its remaining bytes need, within these bounds.
constexpr qint64 kDrainPollMinUs = 200;
constexpr qint64 kDrainPollMaxUs = 5000;
constexpr int kReadChunk = 4096;
// A peer that floods the line between two reads of the exchange cannot make
// us hold more; the reply parser drops more than 33 bytes anyway.
constexpr qsizetype kMaxHeldInput = 64 * 1024;

speed_t speedConstant(int baud)
{
    switch (baud) {
    case 4800:
        return B4800;
    case 19200:
        return B19200;
    case 38400:
        return B38400;
    case 57600:
        return B57600;
    case 115200:
        return B115200;
    default:
        return B9600;
    }
}

// A UUCP lock file of a running program ("LCK..ttyUSB0" holding its process
// id), as minicom and other serial tools leave while they use the port.
bool lockedByAnotherProgram(const QString& device)
{
    QString name = device;
    if (name.startsWith(QLatin1String("/dev/")))
        name.remove(0, 5);
    name.replace(QLatin1Char('/'), QLatin1Char('_'));
    QFile lock(QStringLiteral("/var/lock/LCK..") + name);
    if (!lock.open(QIODevice::ReadOnly))
        return false;
    bool ok = false;
    const qint64 pid = lock.readLine(32).trimmed().toLongLong(&ok);
    if (!ok || pid <= 0 || pid == ::getpid())
        return false;
    return ::kill(static_cast<pid_t>(pid), 0) == 0 || errno == EPERM;
}

qint64 nowUs(const QElapsedTimer& clock)
{
    return clock.nsecsElapsed() / 1000;
}

// A one-shot wake-up on the microsecond for a local event loop: a QTimer
// counts whole milliseconds, a good part of a short frame's wire time at high
// line speeds. Without a timerfd it falls back to a millisecond timer.
class MicroWake
{
public:
    template <typename F>
    MicroWake(QObject* context, F wake) : m_fd(::timerfd_create(CLOCK_MONOTONIC, TFD_NONBLOCK | TFD_CLOEXEC))
    {
        if (m_fd >= 0) {
            m_notifier = std::make_unique<QSocketNotifier>(m_fd, QSocketNotifier::Read);
            QObject::connect(m_notifier.get(), &QSocketNotifier::activated, context, [this, wake] {
                uint64_t expirations = 0;
                const ssize_t n = ::read(m_fd, &expirations, sizeof expirations);
                Q_UNUSED(n);
                wake();
            });
        } else {
            m_timer.setSingleShot(true);
            m_timer.setTimerType(Qt::PreciseTimer);
            QObject::connect(&m_timer, &QTimer::timeout, context, wake);
        }
    }
    ~MicroWake()
    {
        m_notifier.reset();
        if (m_fd >= 0)
            ::close(m_fd);
    }
    MicroWake(const MicroWake&) = delete;
    MicroWake& operator=(const MicroWake&) = delete;

    void start(qint64 us)
    {
        us = std::max<qint64>(1, us);
        if (m_fd < 0) {
            m_timer.start(static_cast<int>((us + 999) / 1000));
            return;
        }
        itimerspec spec{};
        spec.it_value.tv_sec = static_cast<time_t>(us / 1000000);
        spec.it_value.tv_nsec = static_cast<long>(us % 1000000) * 1000;
        ::timerfd_settime(m_fd, 0, &spec, nullptr);
    }

private:
    int m_fd;
    std::unique_ptr<QSocketNotifier> m_notifier;
    QTimer m_timer;
};

} // namespace

SerialTransport::SerialTransport(const SerialSettings& settings, QObject* parent)
    : Transport(parent), m_settings(settings)
{
    m_clock.start();
}

SerialTransport::~SerialTransport()
{
    close();
}

QString SerialTransport::devicePath(const QString& portName)
{
    return portName.contains(QLatin1Char('/')) ? portName : QStringLiteral("/dev/") + portName;
}

QString SerialTransport::describe(int error) const
{
    return QStringLiteral("%1: %2").arg(m_settings.portName, QString::fromLocal8Bit(std::strerror(error)));
}

Status SerialTransport::open()
{
    if (m_fd >= 0)
        return Status::success();
    m_failure.clear();
    m_input.clear();
    m_unwritten.clear();
    const QString device = devicePath(m_settings.portName);
    if (lockedByAnotherProgram(device))
        return Status::failure(QStringLiteral("%1: in use by another program").arg(m_settings.portName));
    m_fd = ::open(QFile::encodeName(device).constData(), O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
    if (m_fd < 0)
        return Status::failure(describe(errno));
    if (::flock(m_fd, LOCK_EX | LOCK_NB) != 0) {
        const int error = errno;
        ::close(m_fd);
        m_fd = -1;
        return Status::failure(error == EWOULDBLOCK
                                   ? QStringLiteral("%1: in use by another program").arg(m_settings.portName)
                                   : describe(error));
    }
    ::ioctl(m_fd, TIOCEXCL);
    if (const Status configured = configure(); !configured) {
        ::ioctl(m_fd, TIOCNXCL);
        ::close(m_fd);
        m_fd = -1;
        return configured;
    }
    m_readable = std::make_unique<QSocketNotifier>(m_fd, QSocketNotifier::Read);
    connect(m_readable.get(), &QSocketNotifier::activated, this, &SerialTransport::onReadable);
    return Status::success();
}

// The whole line setting in one tcsetattr: raw 8N1 at the speed, no flow
// control, reads that never wait. Modem lines do not exist on every port (a
// pseudo-terminal has none). Whatever came in while the port was closed
// belongs to no exchange.
Status SerialTransport::configure()
{
    termios t{};
    if (::tcgetattr(m_fd, &t) != 0)
        return Status::failure(describe(errno));
    ::cfmakeraw(&t);
    t.c_cflag &= ~(CSIZE | PARENB | CSTOPB | CRTSCTS);
    t.c_cflag |= CS8 | CREAD | CLOCAL;
    t.c_iflag &= ~(IXON | IXOFF | IXANY);
    t.c_cc[VMIN] = 0;
    t.c_cc[VTIME] = 0;
    const speed_t speed = speedConstant(m_settings.baudRate);
    ::cfsetispeed(&t, speed);
    ::cfsetospeed(&t, speed);
    if (::tcsetattr(m_fd, TCSANOW, &t) != 0)
        return Status::failure(describe(errno));
    const int dtr = TIOCM_DTR;
    const int rts = TIOCM_RTS;
    ::ioctl(m_fd, TIOCMBIS, &dtr);
    ::ioctl(m_fd, TIOCMBIC, &rts);
    ::tcflush(m_fd, TCIFLUSH);
    return Status::success();
}

void SerialTransport::close()
{
    if (m_fd < 0)
        return;
    m_readable.reset();
    m_writable.reset();
    ::ioctl(m_fd, TIOCNXCL);
    ::close(m_fd); // also releases the flock
    m_fd = -1;
    m_unwritten.clear();
}

Status SerialTransport::write(const QByteArray& bytes)
{
    if (m_fd < 0)
        return Status::failure(QStringLiteral("%1: not open").arg(m_settings.portName));
    if (!m_failure.isEmpty())
        return Status::failure(m_failure);
    m_unwritten += bytes;
    onWritable();
    if (!m_failure.isEmpty())
        return Status::failure(m_failure);
    const qint64 baud = m_settings.baudRate > 0 ? m_settings.baudRate : 9600;
    const qint64 wireUs = (bytes.size() * kBitsPerByte * 1000000LL + baud - 1) / baud;
    m_wireDoneUs = std::max(m_wireDoneUs, nowUs(m_clock)) + wireUs;
    return Status::success();
}

// Hands the driver what it takes now; the rest waits for the port to be
// writable again.
void SerialTransport::onWritable()
{
    while (!m_unwritten.isEmpty() && m_fd >= 0) {
        const ssize_t n = ::write(m_fd, m_unwritten.constData(), static_cast<size_t>(m_unwritten.size()));
        if (n > 0) {
            m_unwritten.remove(0, n);
            continue;
        }
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0 && errno != EAGAIN && errno != EWOULDBLOCK) {
            lineFailed(describe(errno));
            return;
        }
        break;
    }
    if (m_unwritten.isEmpty() || m_fd < 0) {
        m_writable.reset();
    } else if (!m_writable) {
        m_writable = std::make_unique<QSocketNotifier>(m_fd, QSocketNotifier::Write);
        connect(m_writable.get(), &QSocketNotifier::activated, this, &SerialTransport::onWritable);
    }
}

void SerialTransport::onReadable()
{
    char chunk[kReadChunk];
    bool arrived = false;
    while (m_fd >= 0) {
        const ssize_t n = ::read(m_fd, chunk, sizeof chunk);
        if (n > 0) {
            m_input.append(chunk, static_cast<qsizetype>(n));
            arrived = true;
            continue;
        }
        if (n < 0 && errno == EINTR)
            continue;
        // A read that never waits returns 0 (or EAGAIN) once everything is
        // taken; nothing at all on a port said to be readable is a hang-up
        // (an unplugged adapter), EIO the pseudo-terminal's other side gone.
        if ((n == 0 && arrived) || (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)))
            break;
        lineFailed(n == 0 ? QStringLiteral("%1: the port was closed").arg(m_settings.portName)
                          : describe(errno));
        break;
    }
    if (m_input.size() > kMaxHeldInput)
        m_input.remove(0, m_input.size() - kMaxHeldInput);
    if (arrived)
        emit readyRead();
}

QByteArray SerialTransport::readAll()
{
    return std::exchange(m_input, QByteArray());
}

// The exchange closes the port once its wait has unwound; closing it here,
// inside a notification of the port itself, is not safe.
void SerialTransport::lineFailed(const QString& reason)
{
    if (m_readable)
        m_readable->setEnabled(false);
    if (m_writable)
        m_writable->setEnabled(false);
    if (!m_failure.isEmpty())
        return;
    m_failure = reason;
    qCDebug(lcLink).noquote() << "port failed:" << m_failure;
    emit failed(m_failure);
}

int SerialTransport::driverQueue() const
{
    int queued = 0;
    if (m_fd < 0 || ::ioctl(m_fd, TIOCOUTQ, &queued) != 0)
        return 0;
    return queued;
}

bool SerialTransport::drained()
{
    return m_unwritten.isEmpty() && driverQueue() == 0 && nowUs(m_clock) >= m_wireDoneUs;
}

Status SerialTransport::drain(int timeoutMs)
{
    if (m_fd < 0)
        return Status::failure(QStringLiteral("%1: not open").arg(m_settings.portName));
    QElapsedTimer waited;
    waited.start();
    const qint64 timeoutUs = timeoutMs * 1000LL;
    QEventLoop loop;
    // Sleep until the wire should be done, then until the bytes the driver
    // still holds should have left.
    const auto arm = [&](MicroWake& wake) {
        const qint64 wireLeft = m_wireDoneUs - nowUs(m_clock);
        const qint64 baud = m_settings.baudRate > 0 ? m_settings.baudRate : 9600;
        const qint64 queuedUs = (m_unwritten.size() + driverQueue()) * kBitsPerByte * 1000000LL / baud;
        const qint64 next = wireLeft > 0 ? wireLeft : std::clamp(queuedUs, kDrainPollMinUs, kDrainPollMaxUs);
        wake.start(std::min(next, timeoutUs - waited.nsecsElapsed() / 1000));
    };
    MicroWake wake(&loop, [&] {
        if (!m_failure.isEmpty() || drained() || waited.elapsed() >= timeoutMs)
            loop.quit();
        else
            arm(wake);
    });
    connect(this, &Transport::failed, &loop, &QEventLoop::quit);
    if (m_failure.isEmpty() && !drained()) {
        arm(wake);
        loop.exec();
    }
    if (!m_failure.isEmpty())
        return Status::failure(m_failure);
    if (!drained())
        return Status::failure(
            QStringLiteral("%1: bytes still queued after %2 ms").arg(m_settings.portName).arg(timeoutMs));
    return Status::success();
}

} // namespace dotsign
