#pragma once
// What the exchange needs of a line to the card: open, write, wait until the
// bytes have left, read what came back, close. SerialTransport drives a
// serial port, which may also be the slave side of a pseudo-terminal (the
// virtual card); NetworkTransport (networktransport.h) reaches a card behind
// a serial device server with the same promises, and LinkTransport
// (linktransport.h) picks one of them by the link address.

#include "project/serialsettings.h"
#include "project/status.h"

#include <QElapsedTimer>
#include <QObject>
#include <QSocketNotifier>
#include <memory>

namespace dotsign {

class Transport : public QObject
{
    Q_OBJECT
public:
    using QObject::QObject;

    // Failures carry the system's reason; the exchange turns them into the
    // operator's message.
    virtual Status open() = 0;
    virtual bool isOpen() const = 0;
    // Discards nothing: callers drain before closing.
    virtual void close() = 0;
    virtual Status write(const QByteArray& bytes) = 0;
    // Returns once every byte written has left the port, processing events
    // meanwhile, or fails after `timeoutMs` or when the port breaks.
    virtual Status drain(int timeoutMs) = 0;
    virtual QByteArray readAll() = 0;
    // Whether failure reasons are sentences for the operator (the network
    // transports name the server and what went wrong) rather than the
    // system's terse words, which only go to the log.
    virtual bool explainsFailures() const { return false; }

signals:
    void readyRead();
    // The port broke while open (unplugged adapter, vanished pseudo-terminal).
    void failed(const QString& reason);
};

// The real port, opened and closed for every exchange as the link
// prescribes, and cheaply: the device is opened directly with the settings
// in one go (8 data bits, no parity, 1 stop bit, no flow control, DTR on,
// RTS off, at the speed taken from `settings` at every open, so the port
// always follows the last applyPortSettings). While open the port is held
// exclusively (TIOCEXCL, and flock for programs that use it); a port that
// another program has locked the UUCP way (a live LCK.. file in /var/lock)
// is left alone. No lock file of our own is written: creating and removing
// one for every frame cost more than the frame's wire time at high speeds.
class SerialTransport : public Transport
{
    Q_OBJECT
public:
    explicit SerialTransport(const SerialSettings& settings, QObject* parent = nullptr);
    ~SerialTransport() override;

    Status open() override;
    bool isOpen() const override { return m_fd >= 0; }
    void close() override;
    Status write(const QByteArray& bytes) override;
    Status drain(int timeoutMs) override;
    QByteArray readAll() override;

    // Bytes the driver still holds for sending (TIOCOUTQ); 0 when unknown.
    int driverQueue() const;

    // The device a port name stands for: "ttyUSB0" is /dev/ttyUSB0.
    static QString devicePath(const QString& portName);

private:
    Status configure();
    void onReadable();
    void onWritable();
    void lineFailed(const QString& reason);
    bool drained();
    QString describe(int error) const;

    const SerialSettings& m_settings;
    int m_fd = -1;
    std::unique_ptr<QSocketNotifier> m_readable;
    std::unique_ptr<QSocketNotifier> m_writable;
    QByteArray m_input;
    QByteArray m_unwritten; // what the driver did not take yet
    QString m_failure;
    // The bytes cannot leave faster than the line speed allows, whatever a
    // USB adapter or a pseudo-terminal claims about its queue. Kept to the
    // microsecond: at 115200 bit/s a short frame is under a millisecond.
    QElapsedTimer m_clock;
    qint64 m_wireDoneUs = 0;
};

} // namespace dotsign
