/*
 * Builds the bytes the client sends and reads what the server sends back. greeting() and
 * lineSettings() produce outgoing negotiation bytes and record what was asked in m_willSent,
 * m_doSent and m_pendingSettings. receive() runs a byte-at-a-time state machine whose state lasts
 * between calls, so a command split across two chunks is finished by the next one. Option verbs
 * pass through command() to ourSide() or theirSide(), which answer only real changes. A finished
 * COM-PORT subnegotiation clears the bit of the setting it answers, so lineSettingsConfirmed()
 * turns true only after every setting has been answered.
 */
#include "exchange/telnet.h"

#include <algorithm>

namespace dotsign {

using namespace telnet;

namespace {

// Options we switch on at our side when asked, and at the server's side when offered.
bool weAgreeToDo(uint8_t option)
{
    // COM-PORT is agreed to only at our side; a server offering WILL 44 is refused by
    // weAgreeToLetServerDo.
    return option == kBinary || option == kSuppressGoAhead || option == kComPortOption;
}

bool weAgreeToLetServerDo(uint8_t option)
{
    return option == kBinary || option == kSuppressGoAhead;
}

// The value is escaped so that a 0xFF byte, for example in a speed, cannot be read as the IAC that
// ends the subnegotiation.
void appendSub(QByteArray& out, uint8_t command, const QByteArray& value)
{
    out.append(char(kIac));
    out.append(char(kSb));
    out.append(char(kComPortOption));
    out.append(char(command));
    out.append(TelnetCodec::escape(value));
    out.append(char(kIac));
    out.append(char(kSe));
}

} // namespace

QByteArray TelnetCodec::greeting()
{
    // Recording these requests lets the server's matching DO or WILL count as its answer, so
    // ourSide and theirSide send no second WILL or DO.
    m_willSent[kBinary] = true;
    m_doSent[kBinary] = true;
    m_willSent[kComPortOption] = true;
    const char bytes[] = {char(kIac),    char(kWill), char(kBinary), char(kIac),          char(kDo),
                          char(kBinary), char(kIac),  char(kWill),   char(kComPortOption)};
    return QByteArray(bytes, sizeof bytes);
}

QByteArray TelnetCodec::lineSettings(int baudRate)
{
    // The speed goes out big-endian in four bytes: 9600 = 0x00002580 gives 00 00 25 80.
    const auto speed = static_cast<uint32_t>(baudRate);
    const char speedBytes[] = {char(speed >> 24), char(speed >> 16), char(speed >> 8), char(speed)};
    QByteArray out;
    appendSub(out, kSetBaudRate, QByteArray(speedBytes, 4));
    appendSub(out, kSetDataSize, QByteArray(1, char(8)));
    appendSub(out, kSetParity, QByteArray(1, char(kParityNone)));
    appendSub(out, kSetStopSize, QByteArray(1, char(kStopBitsOne)));
    appendSub(out, kSetControl, QByteArray(1, char(kControlNoFlow)));
    appendSub(out, kSetControl, QByteArray(1, char(kControlDtrOn)));
    appendSub(out, kSetControl, QByteArray(1, char(kControlRtsOff)));
    // The three SET-CONTROL commands share one bit, so the first server reply with command 105
    // clears it. Bits 1 to 5 give 0x3E.
    m_pendingSettings = (1u << kSetBaudRate) | (1u << kSetDataSize) | (1u << kSetParity) |
                        (1u << kSetStopSize) | (1u << kSetControl);
    return out;
}

QByteArray TelnetCodec::escape(const QByteArray& data)
{
    // Data without 0xFF is returned as it is, without building a copy.
    if (!data.contains(char(kIac)))
        return data;
    QByteArray out;
    out.reserve(data.size() + 16);
    for (const char c : data) {
        out.append(c);
        if (uint8_t(c) == kIac)
            out.append(c);
    }
    return out;
}

TelnetCodec::Received TelnetCodec::receive(const QByteArray& bytes)
{
    Received r;
    r.data.reserve(bytes.size());
    for (qsizetype i = 0; i < bytes.size(); ++i) {
        const auto b = uint8_t(bytes.at(i));
        // A sequence cut off at the end of a chunk stays in m_state, and the next call continues
        // it.
        switch (m_state) {
        case State::Data:
            if (b == kIac)
                m_state = State::Iac;
            else
                r.data.append(char(b));
            break;
        case State::Iac:
            m_state = State::Data;
            if (b == kIac) {
                r.data.append(char(b));
            } else if (b >= kWill && b <= kDont) {
                m_verb = b;
                m_state = State::Option;
            } else if (b == kSb) {
                m_sub.clear();
                m_subOverflow = false;
                m_state = State::Sub;
            } // NOP, GA, AYT and the other commands carry nothing for us
            break;
        case State::Option:
            command(m_verb, b, r.answer);
            m_state = State::Data;
            break;
        case State::Sub:
            if (b == kIac) {
                m_state = State::SubIac;
            } else if (m_sub.size() < kMaxSubnegotiation) {
                m_sub.append(char(b));
            } else {
                m_subOverflow = true;
            }
            break;
        case State::SubIac:
            if (b == kSe) {
                subnegotiation();
                m_state = State::Data;
            } else if (b == kIac) {
                if (m_sub.size() < kMaxSubnegotiation)
                    m_sub.append(char(b));
                else
                    m_subOverflow = true;
                m_state = State::Sub;
            } else {
                // A command inside a subnegotiation ends it unfinished; the
                // byte is read as the command it is.
                m_sub.clear();
                m_state = State::Iac;
                // Stepping back makes the loop read this byte again in the Iac state.
                --i;
            }
            break;
        }
    }
    // m_answered is the running total of answer bytes over the connection, not per call.
    m_answered += r.answer.size();
    return r;
}

void TelnetCodec::say(QByteArray& answer, uint8_t verb, uint8_t option)
{
    answer.append(char(kIac));
    answer.append(char(verb));
    answer.append(char(option));
}

bool TelnetCodec::mayChange(uint8_t option)
{
    // m_changes is a uint8_t, and the cap of kMaxOptionChanges keeps it from wrapping.
    if (m_changes[option] >= kMaxOptionChanges)
        return false;
    ++m_changes[option];
    return true;
}

void TelnetCodec::command(uint8_t verb, uint8_t option, QByteArray& answer)
{
    switch (verb) {
    case kDo:
        if (!weAgreeToDo(option)) {
            // A repeated request for a refused option gets no second WONT, so a looping server
            // cannot make the answers grow.
            if (!m_refusedDo[option])
                say(answer, kWont, option);
            m_refusedDo[option] = true;
            return;
        }
        if (option == kComPortOption) {
            // The two flags always reflect the server's latest DO or DONT for option 44.
            m_comPortAccepted = true;
            m_comPortRefused = false;
        }
        ourSide(true, option, answer);
        return;
    case kDont:
        if (option == kComPortOption) {
            m_comPortAccepted = false;
            m_comPortRefused = true;
        }
        ourSide(false, option, answer);
        return;
    case kWill:
        if (!weAgreeToLetServerDo(option)) {
            if (!m_refusedWill[option])
                say(answer, kDont, option);
            m_refusedWill[option] = true;
            return;
        }
        theirSide(true, option, answer);
        return;
    case kWont:
        theirSide(false, option, answer);
        return;
    default:
        return;
    }
}

// RFC 1143: answer only a request that changes an option's state, and not
// the answer to a request of our own.
void TelnetCodec::ourSide(bool on, uint8_t option, QByteArray& answer)
{
    const bool wasAsked = m_willSent[option];
    m_willSent[option] = false;
    if (m_ours[option] == on)
        return;
    // This is the answer to our own WILL: greeting's WILL BINARY followed by the server's DO
    // BINARY sets m_ours[0] and sends nothing back.
    if (on && wasAsked) {
        m_ours[option] = true;
        return;
    }
    // After four changes the option's state is frozen and later requests for it go unanswered.
    if (!mayChange(option))
        return;
    m_ours[option] = on;
    say(answer, on ? kWill : kWont, option);
}

void TelnetCodec::theirSide(bool on, uint8_t option, QByteArray& answer)
{
    const bool wasAsked = m_doSent[option];
    m_doSent[option] = false;
    if (m_theirs[option] == on)
        return;
    if (on && wasAsked) {
        m_theirs[option] = true;
        return;
    }
    if (!mayChange(option))
        return;
    m_theirs[option] = on;
    say(answer, on ? kDo : kDont, option);
}

void TelnetCodec::subnegotiation()
{
    const QByteArray sub = m_sub;
    m_sub.clear();
    // A kept subnegotiation starts with the option byte and then the command byte. Anything
    // shorter, overflowed or for another option is ignored.
    if (m_subOverflow || sub.size() < 2 || uint8_t(sub.at(0)) != kComPortOption)
        return;
    const auto command = uint8_t(sub.at(1));
    // Only 101 to 105, the server's replies to SET-BAUDRATE through SET-CONTROL, pass this test.
    if (command <= kServerReply || command > kServerReply + kSetControl)
        return; // notifications of line and modem state, and commands meant for a server
    const int setting = command - kServerReply;
    if (setting == kSetBaudRate) {
        if (sub.size() < 6)
            return;
        uint32_t speed = 0;
        for (int i = 2; i < 6; ++i)
            speed = (speed << 8) | uint8_t(sub.at(i));
        // The value is clamped so the int cannot turn negative: 0xFFFFFFFF becomes 2147483647.
        m_serverBaudRate = static_cast<int>(std::min<uint32_t>(speed, 0x7FFFFFFF));
    }
    // A reply with command 103 gives setting 3 and clears bit 3, the parity bit.
    m_pendingSettings &= ~(1u << setting);
}

} // namespace dotsign
