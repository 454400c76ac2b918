#pragma once
// What the central service tells Home Assistant through its MQTT discovery,
// and what Home Assistant may ask of it, as pure functions over values.
//
// The central is one device. Its entities: a text per zone the page may
// edit, a "send now" button and a sensor per sign (local and site signs).
// Each entity's config is retained under
// homeassistant/<component>/<node>/<object>/config; its state, attributes and
// commands live under dotsign/FLEET/central/. Node and object ids are ASCII
// (fleet and sign names may be Chinese): the fleet's ID when it is plain
// ASCII, else a hash of it; zones by their numbers; signs by a hash of their
// name, whose readable form goes to `name`.
//
// A text entity holds at most 255 characters. A zone whose text is longer
// keeps its entity, but the entity's own availability topic says `offline`
// (with availability_mode all) while it is: Home Assistant shows it
// unavailable instead of a cut text that a set would then save.
//
// Commands come from the network and are checked before they are believed:
// the topic must be exactly one of this fleet's command topics, the payload
// at most kMaxCommandBytes of valid UTF-8, never a retained message (an old
// command left on the broker would be replayed at every start), and the
// button takes only its press payload.

#include "service/signservice.h"

#include <QByteArray>
#include <QDateTime>
#include <QHash>
#include <QList>
#include <QString>
#include <QStringList>

namespace dotsign::homeassistant {

constexpr int kMaxEntityText = 255;
constexpr qsizetype kMaxCommandBytes = 8 * 1024;
constexpr char kPressPayload[] = "PRESS";
constexpr char kOnline[] = "online";
constexpr char kOffline[] = "offline";

// One MQTT message to publish.
struct Message
{
    QString topic;
    QByteArray payload;
    bool retain = true;
};

// Why the last set of a zone from Home Assistant was refused.
struct Refusal
{
    QString message;
    QDateTime time;
};

// What is announced: the central of `fleet` with these zones and signs.
struct Facts
{
    QString fleet;
    QString version; // the device's software version
    QList<ZoneView> zones;
    QList<SignView> signs;
    QHash<QString, Refusal> refusals; // zoneKey() ->
};

// The central's availability: `online` on each connection, `offline` as its
// last will and before a clean stop.
QString centralAvailabilityTopic(const QString& fleet);
// homeassistant/+/<node>/+/config: every config this central may have announced.
QString configFilter(const QString& fleet);
// The topics the central subscribes to for commands.
QStringList commandFilters(const QString& fleet);
QString zoneKey(int program, int zone);
QString zoneTextTopic(const QString& fleet, int program, int zone);

// Whether a zone has a text entity: the page may edit it.
bool announces(const ZoneView& zone);
// Every retained message for `facts`: each entity's config, then its state.
QList<Message> announcement(const Facts& facts);
// Empty retained messages that take back the entity `configTopic` announced
// (its config first, then its state topics); none when the topic is not a
// config of this fleet's node.
QList<Message> withdrawal(const QString& fleet, const QString& configTopic);

// What an incoming message asks.
struct Command
{
    enum class Kind {
        NotOurs, // not a command topic of this fleet: ignored
        SetText,
        SendNow,
        Refused, // one of ours, but not believed; `refusal` says why
    };
    Kind kind = Kind::NotOurs;
    int program = 0; // SetText, and Refused on a zone's topic
    int zone = 0;
    QString text;
    QString refusal;
};

Command parseCommand(const QString& fleet, const QString& topic, const QByteArray& payload, bool retained);

} // namespace dotsign::homeassistant
