#pragma once
// What the line to the card is set to, and the speeds it can be set to.

#include <QString>
#include <algorithm>
#include <array>

namespace dotsign {

// What the line to the card is set to: its link address (a serial port name,
// or "tcp://HOST:PORT" / "rfc2217://HOST:PORT" for a network link) and speed.
struct SerialSettings
{
    QString portName = QStringLiteral("COM1");
    int baudRate = 9600;
};

// The speed table: the speeds the link can be set to; anything else is
// stored as 9600.
inline constexpr std::array<int, 6> kBaudRates = {4800, 9600, 19200, 38400, 57600, 115200};

inline bool isStandardBaudRate(int baud)
{
    return std::find(kBaudRates.begin(), kBaudRates.end(), baud) != kBaudRates.end();
}

// The speed the serial line is set to for a stored speed, and the speed it is
// stored as again: 4800, 9600, 19200, 38400, 57600 and 115200 bit/s as they
// are, anything else 9600.
inline int speedFromBaudRate(int baudRate)
{
    return isStandardBaudRate(baudRate) ? baudRate : 9600;
}

} // namespace dotsign
