#pragma once
// The client side of a telnet connection with COM-port control (RFC 854,
// RFC 2217), as a pure byte machine for the RFC 2217 transport: bytes from
// the server go in, the serial line's data and the answers owed to the
// server come out.
//
// On the wire every 0xFF of data is doubled (IAC IAC) both ways; IAC WILL,
// WONT, DO and DONT with an option byte negotiate options; IAC SB option ...
// IAC SE carries an option's subcommands. We offer BINARY (8-bit data, no
// CR translation) and COM-PORT-OPTION (44), accept the server's BINARY and
// SUPPRESS-GO-AHEAD and refuse everything else. Through COM-PORT-OPTION the
// client sets the server's serial port: speed, data bits, parity, stop bits,
// flow control, DTR and RTS; the server answers each with the same command
// plus 100 and the value it now uses.
//
// A peer cannot make the codec grow: a subnegotiation is kept up to
// kMaxSubnegotiation bytes and the rest dropped, a refused option is refused
// once, and an option the server keeps switching on and off is left alone
// after a few changes, so the answers stay a few kilobytes per connection
// however long the option stream.

#include <QByteArray>
#include <array>
#include <cstdint>
#include <optional>

namespace dotsign {

namespace telnet {

constexpr uint8_t kIac = 255;
constexpr uint8_t kDont = 254;
constexpr uint8_t kDo = 253;
constexpr uint8_t kWont = 252;
constexpr uint8_t kWill = 251;
constexpr uint8_t kSb = 250;
constexpr uint8_t kSe = 240;

constexpr uint8_t kBinary = 0;
constexpr uint8_t kSuppressGoAhead = 3;
constexpr uint8_t kComPortOption = 44;

// COM-PORT-OPTION commands from the client; the server's answer is the
// command + kServerReply.
constexpr uint8_t kSetBaudRate = 1;
constexpr uint8_t kSetDataSize = 2;
constexpr uint8_t kSetParity = 3;
constexpr uint8_t kSetStopSize = 4;
constexpr uint8_t kSetControl = 5;
constexpr uint8_t kServerReply = 100;

constexpr uint8_t kParityNone = 1;
constexpr uint8_t kStopBitsOne = 1;
constexpr uint8_t kControlNoFlow = 1;
constexpr uint8_t kControlDtrOn = 8;
constexpr uint8_t kControlRtsOff = 12;

constexpr int kMaxSubnegotiation = 64;
// How often the server may switch one option before it is ignored.
constexpr int kMaxOptionChanges = 4;

} // namespace telnet

class TelnetCodec
{
public:
    // What the client says first: WILL BINARY, DO BINARY, WILL COM-PORT-OPTION.
    QByteArray greeting();

    // The serial port settings for the server: `baudRate` bit/s, 8 data
    // bits, no parity, 1 stop bit, no flow control, DTR on, RTS off. From
    // now on lineSettingsConfirmed waits for the server's answers.
    QByteArray lineSettings(int baudRate);

    // Data for the serial line with every 0xFF doubled.
    static QByteArray escape(const QByteArray& data);

    struct Received
    {
        QByteArray data;   // the serial line's bytes, unescaped
        QByteArray answer; // negotiation answers to send to the server
    };
    // Takes bytes from the server in any chunking.
    Received receive(const QByteArray& bytes);

    // The server agreed to COM-PORT-OPTION (DO 44) or refused it (DONT 44).
    bool comPortAccepted() const { return m_comPortAccepted; }
    bool comPortRefused() const { return m_comPortRefused; }
    // The speed the server reported in its last answer to SET-BAUDRATE.
    std::optional<int> serverBaudRate() const { return m_serverBaudRate; }
    // Whether the server confirmed each of the line settings since the last
    // call of lineSettingsSent.
    bool lineSettingsConfirmed() const { return m_pendingSettings == 0; }

    // For the fuzz target: what the codec holds between calls.
    int subnegotiationSize() const { return static_cast<int>(m_sub.size()); }
    qint64 answeredBytes() const { return m_answered; }

private:
    enum class State { Data, Iac, Option, Sub, SubIac };

    void command(uint8_t verb, uint8_t option, QByteArray& answer);
    void ourSide(bool on, uint8_t option, QByteArray& answer);
    void theirSide(bool on, uint8_t option, QByteArray& answer);
    bool mayChange(uint8_t option);
    void subnegotiation();
    void say(QByteArray& answer, uint8_t verb, uint8_t option);

    State m_state = State::Data;
    uint8_t m_verb = 0;
    QByteArray m_sub;
    bool m_subOverflow = false;

    // Per option: we said WILL and wait for DO/DONT; it is on at our side;
    // we said DO and wait for WILL/WONT; it is on at the server's side.
    std::array<bool, 256> m_willSent{};
    std::array<bool, 256> m_ours{};
    std::array<bool, 256> m_doSent{};
    std::array<bool, 256> m_theirs{};
    std::array<bool, 256> m_refusedDo{};
    std::array<bool, 256> m_refusedWill{};
    std::array<uint8_t, 256> m_changes{};

    bool m_comPortAccepted = false;
    bool m_comPortRefused = false;
    std::optional<int> m_serverBaudRate;
    unsigned m_pendingSettings = 0; // bit n: no answer yet to COM-PORT command n
    qint64 m_answered = 0;
};

} // namespace dotsign
