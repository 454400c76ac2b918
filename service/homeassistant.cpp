/*
 * Builds the MQTT discovery messages for the central device and parses incoming commands, all from
 * plain values and with no connection of its own. announcement emits the button's config, then for
 * each announced zone its config, availability, text and attributes, then each sign's config,
 * state and attributes; entity supplies the shared device and availability block every config
 * starts from. withdrawal rebuilds the same topics from a config topic so they can be emptied, and
 * parseCommand checks a topic against this fleet's command topics before trusting its payload.
 */
#include "service/homeassistant.h"

#include "project/records.h"

#include <QCryptographicHash>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QRegularExpression>
#include <QStringDecoder>

namespace dotsign::homeassistant {

namespace {

constexpr char kPrefix[] = "homeassistant";
// The states SignView::state takes; a sensor of device class enum lists them.
const QStringList kSignStates = {QStringLiteral("idle"),        QStringLiteral("waiting"),
                                 QStringLiteral("sending"),     QStringLiteral("done"),
                                 QStringLiteral("unconfirmed"), QStringLiteral("failed")};

// Twelve hex digits of the SHA-256 of the text's UTF-8, so any name, Chinese included, maps to the
// same short ASCII id every time.
QString shortHash(const QString& text)
{
    return QString::fromLatin1(
        QCryptographicHash::hash(text.toUtf8(), QCryptographicHash::Sha256).toHex().left(12));
}

// Discovery topics allow only these characters in node and object ids.
bool plainId(const QString& text)
{
    static const QRegularExpression plain(QStringLiteral("^[A-Za-z0-9_-]{1,64}$"));
    return plain.match(text).hasMatch();
}

QString fleetId(const QString& fleet)
{
    // A plain fleet name is used as it is; any other, empty included, becomes "h" and its 12-digit
    // hash, 13 characters of the allowed set.
    return plainId(fleet) ? fleet : QStringLiteral("h") + shortHash(fleet);
}

QString nodeId(const QString& fleet)
{
    return QStringLiteral("dotsign_") + fleetId(fleet);
}

QString signId(const QString& sign)
{
    return QStringLiteral("sign_") + shortHash(sign);
}

QString base(const QString& fleet)
{
    return QStringLiteral("dotsign/%1/central/").arg(fleet);
}

QString zoneBase(const QString& fleet, int program, int zone)
{
    return base(fleet) + QStringLiteral("zone/%1/%2/").arg(program).arg(zone);
}

// id is a signId, so mid(5) drops the five characters of "sign_" and the hash alone becomes the
// topic level; withdrawal passes the object id in the same form.
QString signBase(const QString& fleet, const QString& id)
{
    return base(fleet) + QStringLiteral("sign/%1/").arg(id.mid(5)); // without "sign_"
}

QString sendNowTopic(const QString& fleet)
{
    return base(fleet) + QStringLiteral("send_now");
}

QString configTopic(const QString& fleet, const QString& component, const QString& object)
{
    return QStringLiteral("%1/%2/%3/%4/config").arg(QLatin1String(kPrefix), component, nodeId(fleet), object);
}

QByteArray json(const QJsonObject& object)
{
    return QJsonDocument(object).toJson(QJsonDocument::Compact);
}

QJsonObject availability(const QString& topic)
{
    return {{QStringLiteral("topic"), topic},
            {QStringLiteral("payload_available"), QLatin1String(kOnline)},
            {QStringLiteral("payload_not_available"), QLatin1String(kOffline)}};
}

// What every entity of the central shares: its device, its availability.
QJsonObject entity(const Facts& facts, const QString& name, const QString& object)
{
    return {{QStringLiteral("name"), name},
            {QStringLiteral("unique_id"), nodeId(facts.fleet) + QLatin1Char('_') + object},
            {QStringLiteral("qos"), 1},
            {QStringLiteral("availability"), QJsonArray{availability(centralAvailabilityTopic(facts.fleet))}},
            {QStringLiteral("device"),
             QJsonObject{{QStringLiteral("identifiers"), QJsonArray{nodeId(facts.fleet)}},
                         {QStringLiteral("name"), QStringLiteral("DotSign 中心服务 %1").arg(facts.fleet)},
                         {QStringLiteral("manufacturer"), QStringLiteral("DotSign")},
                         {QStringLiteral("model"), QStringLiteral("dotsign-cli serve")},
                         {QStringLiteral("sw_version"), facts.version}}}};
}

QString zoneName(const ZoneView& zone)
{
    const QString program =
        zone.programName.isEmpty() ? QStringLiteral("节目%1").arg(zone.program) : zone.programName;
    return QStringLiteral("%1 分区%2").arg(program).arg(zone.zone);
}

void addZone(QList<Message>& out, const Facts& facts, const ZoneView& zone)
{
    // Zones are named by their numbers, e.g. program 2, zone 3 gives zone_2_3, the form
    // withdrawal's pattern matches back.
    const QString object = QStringLiteral("zone_%1_%2").arg(zone.program).arg(zone.zone);
    const QString topics = zoneBase(facts.fleet, zone.program, zone.zone);
    QJsonObject config = entity(facts, zoneName(zone), object);
    // The zone's own availability is added after the central's, and availability_mode all makes
    // Home Assistant show the text only while both say online.
    QJsonArray available = config.value(QStringLiteral("availability")).toArray();
    available.append(availability(topics + QStringLiteral("availability")));
    config.insert(QStringLiteral("availability"), available);
    config.insert(QStringLiteral("availability_mode"), QStringLiteral("all"));
    config.insert(QStringLiteral("command_topic"), topics + QStringLiteral("set"));
    config.insert(QStringLiteral("state_topic"), topics + QStringLiteral("text"));
    config.insert(QStringLiteral("json_attributes_topic"), topics + QStringLiteral("attributes"));
    config.insert(QStringLiteral("mode"), QStringLiteral("text"));
    config.insert(QStringLiteral("min"), 0);
    config.insert(QStringLiteral("max"), kMaxEntityText);
    out.append({configTopic(facts.fleet, QStringLiteral("text"), object), json(config)});

    // Home Assistant counts characters as code points.
    const QList<uint> points = zone.text.toUcs4();
    // Counted in code points, not UTF-16 units: a character outside the BMP is two QChars but one
    // entry of points.
    const bool fits = points.size() <= kMaxEntityText;
    // A zone with no refusal on record gets a default Refusal, so its attributes carry an empty
    // message and an empty time.
    const Refusal refusal = facts.refusals.value(zoneKey(zone.program, zone.zone));
    // A too-long text marks the zone offline yet still publishes its first 255 code points, so the
    // state topic never holds more than the entity accepts.
    out.append({topics + QStringLiteral("availability"), fits ? kOnline : kOffline});
    out.append({topics + QStringLiteral("text"),
                fits
                    ? zone.text.toUtf8()
                    : QString::fromUcs4(reinterpret_cast<const char32_t*>(points.constData()), kMaxEntityText)
                          .toUtf8()});
    // length is the full length in code points, so it shows how far a cut text runs over the 255.
    out.append({topics + QStringLiteral("attributes"),
                json({{QStringLiteral("program"), zone.program},
                      {QStringLiteral("zone"), zone.zone},
                      {QStringLiteral("program_name"), zone.programName},
                      {QStringLiteral("length"), qint64(points.size())},
                      {QStringLiteral("refusal"), refusal.message},
                      {QStringLiteral("refusal_time"), refusal.time.toString(Qt::ISODate)}})});
}

void addSign(QList<Message>& out, const Facts& facts, const SignView& sign)
{
    const QString object = signId(sign.sign.name);
    const QString topics = signBase(facts.fleet, object);
    QJsonObject config = entity(facts, sign.sign.name, object);
    config.insert(QStringLiteral("state_topic"), topics + QStringLiteral("state"));
    config.insert(QStringLiteral("json_attributes_topic"), topics + QStringLiteral("attributes"));
    config.insert(QStringLiteral("device_class"), QStringLiteral("enum"));
    config.insert(QStringLiteral("options"), QJsonArray::fromStringList(kSignStates));
    out.append({configTopic(facts.fleet, QStringLiteral("sensor"), object), json(config)});
    out.append({topics + QStringLiteral("state"), sign.state.toUtf8()});
    out.append({topics + QStringLiteral("attributes"),
                json({{QStringLiteral("sign"), sign.sign.name},
                      {QStringLiteral("site"), sign.sign.site},
                      {QStringLiteral("message"), sign.message},
                      {QStringLiteral("last_outcome"), sign.lastOutcome},
                      {QStringLiteral("last_sent"), sign.lastSent.toString(Qt::ISODate)},
                      {QStringLiteral("revision"), qint64(sign.revision)},
                      {QStringLiteral("state_time"), sign.stateTime.toString(Qt::ISODate)},
                      {QStringLiteral("site_availability"), sign.availability}})});
}

void addButton(QList<Message>& out, const Facts& facts)
{
    const QString object = QStringLiteral("send_now");
    QJsonObject config = entity(facts, QStringLiteral("立即发送"), object);
    config.insert(QStringLiteral("command_topic"), sendNowTopic(facts.fleet));
    config.insert(QStringLiteral("payload_press"), QLatin1String(kPressPayload));
    out.append({configTopic(facts.fleet, QStringLiteral("button"), object), json(config)});
}

// A topic level that is a number from 1 to `most`, written as numbers are
// written (no sign, no leading zero); 0 otherwise.
int number(const QString& level, int most)
{
    // One to three digits with no leading zero, then the bound: "07" and "0" give 0, and "12" with
    // most 8 gives 0.
    static const QRegularExpression digits(QStringLiteral("^[1-9][0-9]{0,2}$"));
    if (!digits.match(level).hasMatch())
        return 0;
    const int value = level.toInt();
    return value <= most ? value : 0;
}

Command refused(const QString& why, int program = 0, int zone = 0)
{
    Command command;
    command.kind = Command::Kind::Refused;
    command.refusal = why;
    command.program = program;
    command.zone = zone;
    return command;
}

std::optional<QString> utf8(const QByteArray& bytes)
{
    // Any invalid byte sequence sets hasError, and the caller then refuses the command instead of
    // keeping replacement characters.
    QStringDecoder decoder(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    QString text = decoder.decode(bytes);
    if (decoder.hasError())
        return std::nullopt;
    return text;
}

} // namespace

QString centralAvailabilityTopic(const QString& fleet)
{
    return base(fleet) + QStringLiteral("availability");
}

QString configFilter(const QString& fleet)
{
    return QStringLiteral("%1/+/%2/+/config").arg(QLatin1String(kPrefix), nodeId(fleet));
}

QStringList commandFilters(const QString& fleet)
{
    return {base(fleet) + QStringLiteral("zone/+/+/set"), sendNowTopic(fleet)};
}

QString zoneKey(int program, int zone)
{
    return QStringLiteral("%1/%2").arg(program).arg(zone);
}

QString zoneTextTopic(const QString& fleet, int program, int zone)
{
    return zoneBase(fleet, program, zone) + QStringLiteral("text");
}

bool announces(const ZoneView& zone)
{
    // Only a zone the page may edit and that is not bound gets a text entity.
    return zone.editable && !zone.bound;
}

QList<Message> announcement(const Facts& facts)
{
    QList<Message> out;
    // The button goes first, then zones in facts.zones order, then signs; within each entity its
    // config precedes its state.
    addButton(out, facts);
    for (const ZoneView& zone : facts.zones)
        if (announces(zone))
            addZone(out, facts, zone);
    for (const SignView& sign : facts.signs)
        addSign(out, facts, sign);
    return out;
}

QList<Message> withdrawal(const QString& fleet, const QString& configTopic)
{
    const QStringList levels = configTopic.split(QLatin1Char('/'));
    // Only a five-level topic under the discovery prefix with this fleet's node id, ending in
    // config and with plain component and object ids, is taken back; anything else yields no
    // messages, so another node's config is never emptied.
    if (levels.size() != 5 || levels.at(0) != QLatin1String(kPrefix) || levels.at(2) != nodeId(fleet) ||
        levels.at(4) != QLatin1String("config") || !plainId(levels.at(1)) || !plainId(levels.at(3)))
        return {};
    // An empty retained payload on the config topic removes the entity; the state topics that
    // follow are emptied so the broker keeps none of them.
    QList<Message> out{{configTopic, {}}};
    const QString& component = levels.at(1);
    const QString& object = levels.at(3);
    static const QRegularExpression zoneObject(QStringLiteral("^zone_([1-9][0-9]{0,2})_([1-9][0-9]{0,2})$"));
    static const QRegularExpression signObject(QStringLiteral("^sign_[0-9a-f]{12}$"));
    // Only zone ids numbered 1 to 999 and sign ids of exactly 12 lowercase hex digits, the forms
    // addZone and addSign produce, get state topics cleared; the button and other objects lose
    // just their config.
    if (const auto match = zoneObject.match(object); component == QLatin1String("text") && match.hasMatch()) {
        const QString topics = zoneBase(fleet, match.captured(1).toInt(), match.captured(2).toInt());
        for (const char* state : {"availability", "text", "attributes"})
            out.append({topics + QLatin1String(state), {}});
    } else if (component == QLatin1String("sensor") && signObject.match(object).hasMatch()) {
        const QString topics = signBase(fleet, object);
        out.append({topics + QStringLiteral("state"), {}});
        out.append({topics + QStringLiteral("attributes"), {}});
    }
    return out;
}

Command parseCommand(const QString& fleet, const QString& topic, const QByteArray& payload, bool retained)
{
    const QString prefix = base(fleet);
    // A topic outside this fleet's central prefix gives the default Command, NotOurs, and is
    // ignored rather than refused.
    if (!topic.startsWith(prefix))
        return {};
    const QStringList levels = topic.mid(prefix.size()).split(QLatin1Char('/'));
    int program = 0, zone = 0;
    const bool press = levels == QStringList{QStringLiteral("send_now")};
    if (!press) {
        if (levels.size() != 4 || levels.at(0) != QLatin1String("zone") ||
            levels.at(3) != QLatin1String("set"))
            return {};
        // number returns 0 for a level out of range or badly written, so zone/0/1/set or
        // zone/01/1/set is refused with the levels quoted as received.
        program = number(levels.at(1), kMaxPrograms);
        zone = number(levels.at(2), kZoneSlots);
        if (program == 0 || zone == 0)
            return refused(QStringLiteral("没有节目%1分区%2这个文字分区").arg(levels.at(1), levels.at(2)));
    }
    // Order matters: a malformed zone topic is refused before the retained and size checks, and a
    // retained message is refused before its payload is looked at.
    if (retained)
        return refused(QStringLiteral("保留的命令是旧的，不执行"), program, zone);
    // The byte limit is checked before decoding, so an oversized payload is never decoded.
    if (payload.size() > kMaxCommandBytes)
        return refused(
            QStringLiteral("命令太长（%1 字节，最多 %2 字节）").arg(payload.size()).arg(kMaxCommandBytes),
            program, zone);
    if (press) {
        // The press payload must match exactly, case included; this refusal carries program and
        // zone 0.
        if (payload != kPressPayload)
            return refused(QStringLiteral("“立即发送”只接受 %1").arg(QLatin1String(kPressPayload)));
        Command command;
        command.kind = Command::Kind::SendNow;
        return command;
    }
    const std::optional<QString> text = utf8(payload);
    if (!text)
        return refused(QStringLiteral("文字不是有效的 UTF-8"), program, zone);
    Command command;
    command.kind = Command::Kind::SetText;
    command.program = program;
    command.zone = zone;
    command.text = *text;
    return command;
}

} // namespace dotsign::homeassistant
