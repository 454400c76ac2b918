/*
 * Turns one sign's state into its compact JSON payload and reads such payloads back.
 * `encodeSignState` cuts long messages, caps the revision and writes the time with the agent's own
 * UTC offset. `parseSignState` treats its input as untrusted: it checks the size first, then each
 * field's type and range. It accepts only the four state words and a time that carries an explicit
 * zone.
 */
#include "sites/signstate.h"

#include <QCoreApplication>
#include <QJsonDocument>
#include <QJsonObject>
#include <QRegularExpression>
#include <algorithm>
#include <array>

namespace dotsign {

using namespace signstate;

namespace {

// The order matches `SiteSignState::Kind`, so an index in this array is the enum's value in both
// directions.
constexpr std::array<const char*, 4> kWords = {"waiting", "sending", "done", "failed"};

// The operator's messages, translated in the "SiteSignState" context.
struct Message
{
    Q_DECLARE_TR_FUNCTIONS(SiteSignState)
};

bool isDigest(const QString& text)
{
    static const QRegularExpression hex(QStringLiteral("^[0-9a-f]{64}$"));
    // An empty digest is allowed, for revision 0. Otherwise exactly 64 lowercase hex digits are
    // required; uppercase is refused.
    return text.isEmpty() || hex.match(text).hasMatch();
}

// ISO 8601 date and time, to the second or finer, ending in Z or an offset.
std::optional<QDateTime> parseTime(const QString& text)
{
    // The pattern runs before Qt's parser. Qt would also take a time without seconds, or one with
    // no zone, and read it as local time.
    static const QRegularExpression form(
        QStringLiteral("^\\d{4}-\\d\\d-\\d\\dT\\d\\d:\\d\\d:\\d\\d(\\.\\d{1,9})?(Z|[+-]\\d\\d:\\d\\d)$"));
    if (!form.match(text).hasMatch())
        return std::nullopt;
    const QDateTime time = QDateTime::fromString(text, Qt::ISODateWithMs);
    if (!time.isValid())
        return std::nullopt;
    return time;
}

QString timeText(const QDateTime& time)
{
    const QDateTime t = time.isValid() ? time : QDateTime::currentDateTime();
    // `toOffsetFromUtc` keeps the time's own offset, so it is written as "…T20:01:02+08:00" rather
    // than in a local-zone form. Milliseconds appear only when they are nonzero.
    return t.toOffsetFromUtc(t.offsetFromUtc()).toString(t.time().msec() ? Qt::ISODateWithMs : Qt::ISODate);
}

} // namespace

bool SiteSignState::operator==(const SiteSignState& other) const
{
    // `QDateTime` equality compares instants only. Comparing offsets as well makes the same moment
    // written as +08:00 and as Z count as different states.
    return state == other.state && revision == other.revision && digest == other.digest &&
           message == other.message && time == other.time &&
           time.offsetFromUtc() == other.time.offsetFromUtc();
}

const char* signStateWord(SiteSignState::Kind state)
{
    return kWords.at(size_t(state));
}

QByteArray encodeSignState(const SiteSignState& state)
{
    QString message = state.message;
    // A 2500-character message becomes its first 1999 characters plus "…", 2000 in all.
    if (message.size() > kMostMessageChars)
        message = message.left(kMostMessageChars - 1) + QChar(0x2026);
    const QJsonObject object{
        {QStringLiteral("state"), QString::fromLatin1(signStateWord(state.state))},
        {QStringLiteral("revision"), qint64(std::min(state.revision, kMostRevision))},
        {QStringLiteral("digest"), state.digest},
        {QStringLiteral("message"), message},
        {QStringLiteral("time"), timeText(state.time)},
    };
    // `QJsonObject` keeps its keys sorted, so the output is in alphabetical key order.
    return QJsonDocument(object).toJson(QJsonDocument::Compact);
}

std::optional<SiteSignState> parseSignState(const QByteArray& bytes, Status* error)
{
    auto refuse = [&](const QString& why) -> std::optional<SiteSignState> {
        if (error)
            *error = Status::failure(Message::tr("显示屏状态无法读取：%1").arg(why));
        return std::nullopt;
    };
    if (bytes.size() > kMostBytes)
        return refuse(Message::tr("有 %1 字节，超过上限 %2").arg(bytes.size()).arg(kMostBytes));
    QJsonParseError parseError;
    const QJsonDocument document = QJsonDocument::fromJson(bytes, &parseError);
    if (parseError.error != QJsonParseError::NoError)
        return refuse(Message::tr("不是 JSON（%1）").arg(parseError.errorString()));
    if (!document.isObject())
        return refuse(Message::tr("不是 JSON 对象"));
    const QJsonObject object = document.object();

    SiteSignState state;
    const QJsonValue word = object.value(QLatin1String("state"));
    // A non-string `state` converts to an empty string, which matches no word; the `isString` test
    // also refuses it.
    const auto known = std::find(kWords.begin(), kWords.end(), word.toString());
    if (!word.isString() || known == kWords.end())
        return refuse(Message::tr("state 应为 waiting、sending、done 或 failed"));
    state.state = SiteSignState::Kind(known - kWords.begin());

    const QJsonValue revision = object.value(QLatin1String("revision"));
    // `toInteger` returns -1 for a fraction such as 7.5, so fractions are refused together with
    // negatives and values above 2^53 − 1.
    const qint64 number = revision.isDouble() ? revision.toInteger(-1) : -1;
    if (number < 0 || uint64_t(number) > kMostRevision)
        return refuse(Message::tr("revision 应为不小于 0 的整数"));
    state.revision = uint64_t(number);

    const QJsonValue digest = object.value(QLatin1String("digest"));
    // A missing digest reads as empty. A JSON null is present but is not a string, so it is
    // refused.
    if (!digest.isUndefined() && (!digest.isString() || !isDigest(digest.toString())))
        return refuse(Message::tr("digest 应为 64 位十六进制数字"));
    state.digest = digest.toString();

    const QJsonValue message = object.value(QLatin1String("message"));
    if (!message.isUndefined() && !message.isString())
        return refuse(Message::tr("message 应为文字"));
    state.message = message.toString();

    const QJsonValue time = object.value(QLatin1String("time"));
    const auto when = time.isString() ? parseTime(time.toString()) : std::nullopt;
    if (!when)
        return refuse(Message::tr("time 应为带时区的 ISO 8601 时间，如 2026-12-13T20:01:02+08:00"));
    state.time = *when;
    return state;
}

} // namespace dotsign
