// What the central announces to Home Assistant and what it believes of the
// commands that come back. The expected configs are written from Home
// Assistant's documented discovery keys (text, button, sensor, device,
// availability), not from the builder's code.
#include "service/homeassistant.h"

#include <QJsonDocument>
#include <QJsonObject>
#include <QTimeZone>
#include <gtest/gtest.h>

using namespace dotsign;
using namespace dotsign::homeassistant;

namespace {

ZoneView zoneView(int program, int zone, const QString& name, const QString& text, bool editable, bool bound)
{
    ZoneView view;
    view.program = program;
    view.zone = zone;
    view.programName = name;
    view.text = text;
    view.editable = editable;
    view.bound = bound;
    return view;
}

SignView signView(const QString& name, const QString& site, const QString& state)
{
    SignView view;
    view.sign.name = name;
    view.sign.site = site;
    view.state = state;
    return view;
}

Facts smallProject()
{
    Facts facts;
    facts.fleet = QStringLiteral("shops");
    facts.version = QStringLiteral("9.9");
    facts.zones = {zoneView(1, 1, QStringLiteral("早市"), QStringLiteral("今日金价"), false, true),
                   zoneView(1, 2, QStringLiteral("早市"), QStringLiteral("欢迎光临"), true, false),
                   zoneView(2, 1, QString(), QStringLiteral("不开放"), false, false)};
    SignView door = signView(QStringLiteral("door"), QString(), QStringLiteral("done"));
    door.lastOutcome = QStringLiteral("done");
    door.lastSent = QDateTime(QDate(2026, 12, 13), QTime(20, 1, 2), QTimeZone::utc());
    SignView site = signView(QStringLiteral("门口"), QStringLiteral("南京路店"), QStringLiteral("sending"));
    site.revision = 3;
    site.availability = QStringLiteral("online");
    facts.signs = {door, site};
    return facts;
}

QJsonObject parsed(const QByteArray& json)
{
    QJsonParseError error;
    const QJsonDocument document = QJsonDocument::fromJson(json, &error);
    EXPECT_EQ(error.error, QJsonParseError::NoError) << json.toStdString();
    return document.object();
}

const char* const kDevice =
    R"("device": {"identifiers": ["dotsign_shops"], "name": "DotSign 中心服务 shops",
                  "manufacturer": "DotSign", "model": "dotsign-cli serve", "sw_version": "9.9"})";
const char* const kCentral =
    R"({"topic": "dotsign/shops/central/availability", "payload_available": "online",
        "payload_not_available": "offline"})";

QByteArray entity(const char* keys, bool ownAvailability = false, const char* zoneTopic = "")
{
    const QByteArray availability =
        ownAvailability ? QByteArray(R"("availability": [)") + kCentral +
                              R"(, {"topic": "dotsign/shops/central/zone/)" + zoneTopic +
                              R"(/availability", "payload_available": "online", "payload_not_available":
                              "offline"}], "availability_mode": "all")"
                        : QByteArray(R"("availability": [)") + kCentral + "]";
    return "{" + QByteArray(keys) + ", \"qos\": 1, " + availability + ", " + kDevice + "}";
}

struct Expected
{
    const char* topic;
    QByteArray payload;
    bool json;
};

TEST(HomeAssistant, AnnouncesAButtonTheEditableZonesAndEverySign)
{
    const QList<Expected> expected = {
        {"homeassistant/button/dotsign_shops/send_now/config",
         entity(R"("name": "立即发送", "unique_id": "dotsign_shops_send_now",
                   "command_topic": "dotsign/shops/central/send_now", "payload_press": "PRESS")"),
         true},
        {"homeassistant/text/dotsign_shops/zone_1_2/config",
         entity(R"("name": "早市 分区2", "unique_id": "dotsign_shops_zone_1_2",
                   "command_topic": "dotsign/shops/central/zone/1/2/set",
                   "state_topic": "dotsign/shops/central/zone/1/2/text",
                   "json_attributes_topic": "dotsign/shops/central/zone/1/2/attributes",
                   "mode": "text", "min": 0, "max": 255)",
                true, "1/2"),
         true},
        {"dotsign/shops/central/zone/1/2/availability", "online", false},
        {"dotsign/shops/central/zone/1/2/text", "欢迎光临", false},
        {"dotsign/shops/central/zone/1/2/attributes",
         R"({"program": 1, "zone": 2, "program_name": "早市", "length": 4, "refusal": "", "refusal_time": ""})",
         true},
        {"homeassistant/sensor/dotsign_shops/sign_2534e2de1dec/config",
         entity(R"("name": "door", "unique_id": "dotsign_shops_sign_2534e2de1dec",
                   "state_topic": "dotsign/shops/central/sign/2534e2de1dec/state",
                   "json_attributes_topic": "dotsign/shops/central/sign/2534e2de1dec/attributes",
                   "device_class": "enum",
                   "options": ["idle", "waiting", "sending", "done", "unconfirmed", "failed"])"),
         true},
        {"dotsign/shops/central/sign/2534e2de1dec/state", "done", false},
        {"dotsign/shops/central/sign/2534e2de1dec/attributes",
         R"({"sign": "door", "site": "", "message": "", "last_outcome": "done",
             "last_sent": "2026-12-13T20:01:02+00:00", "revision": 0, "state_time": "", "site_availability": ""})",
         true},
        {"homeassistant/sensor/dotsign_shops/sign_726c7da129e6/config",
         entity(R"("name": "门口", "unique_id": "dotsign_shops_sign_726c7da129e6",
                   "state_topic": "dotsign/shops/central/sign/726c7da129e6/state",
                   "json_attributes_topic": "dotsign/shops/central/sign/726c7da129e6/attributes",
                   "device_class": "enum",
                   "options": ["idle", "waiting", "sending", "done", "unconfirmed", "failed"])"),
         true},
        {"dotsign/shops/central/sign/726c7da129e6/state", "sending", false},
        {"dotsign/shops/central/sign/726c7da129e6/attributes",
         R"({"sign": "门口", "site": "南京路店", "message": "", "last_outcome": "", "last_sent": "",
             "revision": 3, "state_time": "", "site_availability": "online"})",
         true},
    };
    const QList<Message> got = announcement(smallProject());
    ASSERT_EQ(got.size(), expected.size());
    for (qsizetype i = 0; i < got.size(); ++i) {
        SCOPED_TRACE(expected.at(i).topic);
        EXPECT_EQ(got.at(i).topic, QString::fromUtf8(expected.at(i).topic));
        EXPECT_TRUE(got.at(i).retain);
        if (expected.at(i).json)
            EXPECT_EQ(parsed(got.at(i).payload), parsed(expected.at(i).payload))
                << got.at(i).payload.toStdString();
        else
            EXPECT_EQ(got.at(i).payload, expected.at(i).payload);
    }
}

TEST(HomeAssistant, AZoneLongerThanAnEntityHoldsIsAnnouncedButUnavailable)
{
    Facts facts = smallProject();
    facts.signs.clear();
    // 300 characters, a third of them outside the BMP: counted as characters, not UTF-16 units.
    QString text;
    for (int i = 0; i < 100; ++i)
        text += QStringLiteral("价a") + QString::fromUcs4(U"\U0001F600", 1);
    facts.zones = {zoneView(1, 2, QStringLiteral("早市"), text, true, false)};
    QHash<QString, QByteArray> byTopic;
    for (const Message& message : announcement(facts))
        byTopic.insert(message.topic, message.payload);
    EXPECT_EQ(byTopic.value(QStringLiteral("dotsign/shops/central/zone/1/2/availability")), "offline");
    const QByteArray state = byTopic.value(QStringLiteral("dotsign/shops/central/zone/1/2/text"));
    EXPECT_EQ(QString::fromUtf8(state).toUcs4().size(), 255);
    EXPECT_TRUE(text.startsWith(QString::fromUtf8(state)));
    EXPECT_EQ(parsed(byTopic.value(QStringLiteral("dotsign/shops/central/zone/1/2/attributes")))
                  .value(QStringLiteral("length"))
                  .toInt(),
              300);
    const QJsonObject config =
        parsed(byTopic.value(QStringLiteral("homeassistant/text/dotsign_shops/zone_1_2/config")));
    EXPECT_EQ(config.value(QStringLiteral("max")).toInt(), 255);
    EXPECT_EQ(config.value(QStringLiteral("availability_mode")).toString(), QStringLiteral("all"));

    // At exactly 255 it is available and whole.
    facts.zones = {zoneView(1, 2, QString(), QString(255, QLatin1Char('x')), true, false)};
    QByteArray available;
    for (const Message& message : announcement(facts))
        if (message.topic == QLatin1String("dotsign/shops/central/zone/1/2/availability"))
            available = message.payload;
    EXPECT_EQ(available, "online");
}

TEST(HomeAssistant, ARefusalShowsInTheZoneAttributes)
{
    Facts facts = smallProject();
    facts.refusals.insert(zoneKey(1, 2), {QStringLiteral("显示屏不能显示这些字符: ☃"),
                                          QDateTime(QDate(2026, 12, 13), QTime(8, 0), QTimeZone::utc())});
    for (const Message& message : announcement(facts))
        if (message.topic == QLatin1String("dotsign/shops/central/zone/1/2/attributes")) {
            const QJsonObject attributes = parsed(message.payload);
            EXPECT_EQ(attributes.value(QStringLiteral("refusal")).toString(),
                      QStringLiteral("显示屏不能显示这些字符: ☃"));
            EXPECT_EQ(attributes.value(QStringLiteral("refusal_time")).toString(),
                      QStringLiteral("2026-12-13T08:00:00+00:00"));
            return;
        }
    FAIL() << "no attributes for zone 1/2";
}

TEST(HomeAssistant, NamesThatAreNotPlainAsciiGiveHashedIds)
{
    Facts facts;
    facts.fleet = QStringLiteral("连锁店");
    const QList<Message> got = announcement(facts);
    ASSERT_EQ(got.size(), 1);
    EXPECT_EQ(got.at(0).topic, QStringLiteral("homeassistant/button/dotsign_h5f5b0372a2d8/send_now/config"));
    EXPECT_EQ(parsed(got.at(0).payload).value(QStringLiteral("command_topic")).toString(),
              QStringLiteral("dotsign/连锁店/central/send_now"));
    EXPECT_EQ(configFilter(facts.fleet), QStringLiteral("homeassistant/+/dotsign_h5f5b0372a2d8/+/config"));
}

TEST(HomeAssistant, WithdrawingAnEntityEmptiesItsConfigAndItsStates)
{
    struct Case
    {
        const char* config;
        QStringList topics; // emptied, in order; none when the config is not ours
    };
    const QList<Case> cases = {
        {"homeassistant/text/dotsign_shops/zone_2_1/config",
         {QStringLiteral("homeassistant/text/dotsign_shops/zone_2_1/config"),
          QStringLiteral("dotsign/shops/central/zone/2/1/availability"),
          QStringLiteral("dotsign/shops/central/zone/2/1/text"),
          QStringLiteral("dotsign/shops/central/zone/2/1/attributes")}},
        {"homeassistant/sensor/dotsign_shops/sign_726c7da129e6/config",
         {QStringLiteral("homeassistant/sensor/dotsign_shops/sign_726c7da129e6/config"),
          QStringLiteral("dotsign/shops/central/sign/726c7da129e6/state"),
          QStringLiteral("dotsign/shops/central/sign/726c7da129e6/attributes")}},
        {"homeassistant/button/dotsign_shops/send_now/config",
         {QStringLiteral("homeassistant/button/dotsign_shops/send_now/config")}},
        {"homeassistant/text/dotsign_other/zone_2_1/config", {}},
        {"homeassistant/text/dotsign_shops/zone_2_1/state", {}},
        {"homeassistant/text/dotsign_shops/../config", {}},
        {"dotsign/shops/central/zone/2/1/text", {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.config);
        QStringList topics;
        for (const Message& message : withdrawal(QStringLiteral("shops"), QString::fromUtf8(c.config))) {
            EXPECT_TRUE(message.payload.isEmpty());
            EXPECT_TRUE(message.retain);
            topics.append(message.topic);
        }
        EXPECT_EQ(topics, c.topics);
    }
}

TEST(HomeAssistant, CommandsAreCheckedBeforeTheyAreBelieved)
{
    using Kind = Command::Kind;
    struct Case
    {
        const char* what;
        const char* topic;
        QByteArray payload;
        bool retained;
        Kind kind;
        int program;
        int zone;
    };
    const QByteArray longest(8192, 'a');
    const QList<Case> cases = {
        {"a text", "dotsign/shops/central/zone/1/2/set", "特价 9.9", false, Kind::SetText, 1, 2},
        {"an empty text", "dotsign/shops/central/zone/1/2/set", "", false, Kind::SetText, 1, 2},
        {"8 KiB", "dotsign/shops/central/zone/1/2/set", longest, false, Kind::SetText, 1, 2},
        {"over 8 KiB", "dotsign/shops/central/zone/1/2/set", longest + "a", false, Kind::Refused, 1, 2},
        {"invalid UTF-8", "dotsign/shops/central/zone/1/2/set", "\xe4\xbb", false, Kind::Refused, 1, 2},
        {"an overlong encoding", "dotsign/shops/central/zone/1/2/set", "\xc0\xaf", false, Kind::Refused, 1,
         2},
        {"a surrogate", "dotsign/shops/central/zone/1/2/set", "\xed\xa0\x80", false, Kind::Refused, 1, 2},
        {"a retained text", "dotsign/shops/central/zone/1/2/set", "旧", true, Kind::Refused, 1, 2},
        {"a leading zero", "dotsign/shops/central/zone/01/2/set", "x", false, Kind::Refused, 0, 0},
        {"program 0", "dotsign/shops/central/zone/0/2/set", "x", false, Kind::Refused, 0, 0},
        {"program 17", "dotsign/shops/central/zone/17/1/set", "x", false, Kind::Refused, 0, 0},
        {"zone 5", "dotsign/shops/central/zone/1/5/set", "x", false, Kind::Refused, 0, 0},
        {"another fleet", "dotsign/other/central/zone/1/2/set", "x", false, Kind::NotOurs, 0, 0},
        {"a state topic", "dotsign/shops/central/zone/1/2/text", "x", false, Kind::NotOurs, 0, 0},
        {"a deeper topic", "dotsign/shops/central/zone/1/2/set/x", "x", false, Kind::NotOurs, 0, 0},
        {"a site's topic", "dotsign/shops/site/a/content", "x", false, Kind::NotOurs, 0, 0},
        {"the button", "dotsign/shops/central/send_now", "PRESS", false, Kind::SendNow, 0, 0},
        {"the button, lower case", "dotsign/shops/central/send_now", "press", false, Kind::Refused, 0, 0},
        {"the button, a line feed", "dotsign/shops/central/send_now", "PRESS\n", false, Kind::Refused, 0, 0},
        {"the button, retained", "dotsign/shops/central/send_now", "PRESS", true, Kind::Refused, 0, 0},
        {"the button's topic, deeper", "dotsign/shops/central/send_now/x", "PRESS", false, Kind::NotOurs, 0,
         0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const Command command =
            parseCommand(QStringLiteral("shops"), QString::fromUtf8(c.topic), c.payload, c.retained);
        EXPECT_EQ(command.kind, c.kind);
        EXPECT_EQ(command.program, c.program);
        EXPECT_EQ(command.zone, c.zone);
        EXPECT_EQ(command.refusal.isEmpty(), c.kind != Kind::Refused) << command.refusal.toStdString();
        if (c.kind == Kind::SetText) {
            EXPECT_EQ(command.text.toUtf8(), c.payload);
        }
    }
}

} // namespace
