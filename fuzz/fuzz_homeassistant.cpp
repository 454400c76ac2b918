// A message that reaches the central on one of its Home Assistant
// subscriptions: the first byte says whether it was retained, the topic runs
// to the first line feed, the payload is the rest. Whatever arrives is
// ignored, refused with a reason, or read as a command that keeps every
// bound (a known zone, a text of valid UTF-8 within the size limit, the
// button's exact payload); a config topic is taken back only as itself and
// its own state topics, every one emptied.
#include "project/records.h"
#include "service/homeassistant.h"

#include <cstdlib>

namespace {

void check(bool ok)
{
    if (!ok)
        std::abort();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    using namespace dotsign::homeassistant;
    if (size == 0)
        return 0;
    const QByteArray bytes(reinterpret_cast<const char*>(data) + 1, static_cast<qsizetype>(size - 1));
    const bool retained = data[0] & 1;
    const qsizetype cut = bytes.indexOf('\n');
    const QString topic = QString::fromUtf8(cut < 0 ? bytes : bytes.left(cut));
    const QByteArray payload = cut < 0 ? QByteArray() : bytes.mid(cut + 1);
    const QString fleet = QStringLiteral("shops");

    const Command command = parseCommand(fleet, topic, payload, retained);
    check(command.refusal.isEmpty() == (command.kind != Command::Kind::Refused));
    switch (command.kind) {
    case Command::Kind::NotOurs:
        check(command.program == 0 && command.zone == 0);
        break;
    case Command::Kind::Refused:
        break;
    case Command::Kind::SendNow:
        check(!retained && payload == kPressPayload &&
              topic == QLatin1String("dotsign/shops/central/send_now"));
        break;
    case Command::Kind::SetText:
        check(!retained && payload.size() <= kMaxCommandBytes && command.text.toUtf8() == payload);
        check(command.program >= 1 && command.program <= dotsign::kMaxPrograms && command.zone >= 1 &&
              command.zone <= dotsign::kZoneSlots);
        check(topic ==
              QStringLiteral("dotsign/shops/central/zone/%1/%2/set").arg(command.program).arg(command.zone));
        break;
    }

    const QList<Message> taken = withdrawal(fleet, topic);
    for (const Message& message : taken)
        check(message.payload.isEmpty() && message.retain);
    if (!taken.isEmpty()) {
        check(taken.first().topic == topic && taken.size() <= 4);
        for (qsizetype i = 1; i < taken.size(); ++i)
            check(taken.at(i).topic.startsWith(QLatin1String("dotsign/shops/central/")));
    }
    return 0;
}
