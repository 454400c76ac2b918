/*
 * Builds and checks the signed message a site agent receives. encodeSiteContent writes the
 * little-endian fixed part, the fleet and site names, the content, and a signature over every byte
 * before it. readSiteContent checks the same layout in a fixed order before decoding anything.
 * Both rely on the offsets and limits in sitecontent.h; each refusal carries a translated operator
 * message and, when reading, a SiteContentFault.
 */
#include "sites/sitecontent.h"

#include "download/contentformat.h"
#include "fleet/signlist.h"

#include <QCoreApplication>
#include <QtEndian>
#include <cstring>

namespace dotsign {

using namespace sitecontent;

// The reader's name limit and the topic-level limit are one number; the build fails if they drift
// apart.
static_assert(kMostNameBytes == kMostTopicLevelBytes);

namespace {

// The operator's messages, translated in the "SiteContent" context.
struct Message
{
    Q_DECLARE_TR_FUNCTIONS(SiteContent)
};

// No bounds check is made here; callers must first establish that the bytes reach at + sizeof(T).
template <typename T> T get(const QByteArray& bytes, int at)
{
    return qFromLittleEndian<T>(bytes.constData() + at);
}

// The buffer must already be large enough; encodeSiteContent allocates kFixedLength bytes before
// writing the header.
template <typename T> void put(QByteArray& bytes, int at, T value)
{
    qToLittleEndian(value, bytes.data() + at);
}

// One decimal place: 8 388 608 bytes gives "8.0".
QString megabytes(qint64 bytes)
{
    return QString::number(double(bytes) / (1024 * 1024), 'f', 1);
}

// The name's UTF-8 bytes when it can be one level of a topic.
std::optional<QByteArray> nameBytes(const QString& name, const QString& what, Status* error)
{
    // An empty reason means the name is usable as a topic level.
    if (const QString why = topicLevelProblem(name); !why.isEmpty()) {
        if (error)
            *error = Status::failure(Message::tr("%1：%2").arg(what, why));
        return std::nullopt;
    }
    return name.toUtf8();
}

} // namespace

std::optional<QByteArray> encodeSiteContent(const QString& fleet, const QString& site, uint64_t revision,
                                            const QByteArray& contentBytes, const SigningKey& key,
                                            Status* error)
{
    const auto fleetName = nameBytes(fleet, Message::tr("显示屏群名称"), error);
    // Both names are checked before returning; when both fail, error holds the site's problem.
    const auto siteName = nameBytes(site, Message::tr("站点名称"), error);
    if (!fleetName || !siteName)
        return std::nullopt;
    // An agent holding nothing holds revision 0: a message must be newer.
    if (revision == 0) {
        if (error)
            *error = Status::failure(Message::tr("节目内容的版本号应从 1 起"));
        return std::nullopt;
    }
    // Summed in qint64 so no term overflows. Example: fleet 4 bytes, site 5, content 1000 gives 28
    // + 4 + 5 + 1000 + 64 = 1101.
    const qint64 size =
        qint64(kFixedLength) + fleetName->size() + siteName->size() + contentBytes.size() + kSignatureBytes;
    if (size > kMostBytes) {
        if (error)
            *error = Status::failure(Message::tr("站点“%1”的节目内容有 %2 MB，超过发往站点的上限 %3 MB")
                                         .arg(site, megabytes(size), megabytes(kMostBytes)));
        return std::nullopt;
    }
    // Zero-filled, which leaves the reserved field at 0 as the reader requires.
    QByteArray message(kFixedLength, '\0');
    std::memcpy(message.data() + kMagicAt, kMagic, sizeof(kMagic));
    put<uint16_t>(message, kVersionAt, kVersion);
    put<uint16_t>(message, kFleetLengthAt, static_cast<uint16_t>(fleetName->size()));
    put<uint16_t>(message, kSiteLengthAt, static_cast<uint16_t>(siteName->size()));
    put<uint64_t>(message, kRevisionAt, revision);
    // The uint32 cast cannot truncate, because the size check keeps the content under kMostBytes.
    put<uint32_t>(message, kContentLengthAt, static_cast<uint32_t>(contentBytes.size()));
    message += *fleetName + *siteName + contentBytes;
    // The signature covers the header, names and content, matching the reader's check of
    // everything but the last kSignatureBytes.
    return message + key.sign(message);
}

std::optional<SiteContent> readSiteContent(const QByteArray& bytes, const PublicKey& trustedKey,
                                           const QString& expectedFleet, const QString& expectedSite,
                                           uint64_t heldRevision, Status* error, SiteContentFault* fault)
{
    auto refuse = [&](SiteContentFault kind, const QString& why) -> std::optional<SiteContent> {
        if (error)
            *error = Status::failure(why);
        if (fault)
            *fault = kind;
        return std::nullopt;
    };
    // The size bound is checked before any field is read.
    if (bytes.size() > kMostBytes)
        return refuse(SiteContentFault::TooLarge,
                      Message::tr("收到的节目内容有 %1 MB，超过上限 %2 MB，未采用")
                          .arg(megabytes(bytes.size()), megabytes(kMostBytes)));
    // The magic is tested before the length, so a short message of another kind is reported as not
    // site content rather than as incomplete.
    if (bytes.size() < qsizetype(sizeof(kMagic)) ||
        std::memcmp(bytes.constData(), kMagic, sizeof(kMagic)) != 0)
        return refuse(SiteContentFault::NotSiteContent,
                      Message::tr("收到的消息不是 DotSign 的站点节目内容，未采用"));
    if (bytes.size() < kFixedLength)
        return refuse(SiteContentFault::BadLengths,
                      Message::tr("收到的节目内容只有 %1 字节，不完整，未采用").arg(bytes.size()));
    // The version is read before any other field, since another format version may lay the fields
    // out differently.
    if (const uint16_t version = get<uint16_t>(bytes, kVersionAt); version != kVersion)
        return refuse(
            SiteContentFault::NewerVersion,
            Message::tr("收到的节目内容是第 %1 版格式，本程序只能读第 %2 版：请更新站点上的 DotSign")
                .arg(version)
                .arg(kVersion));
    const int fleetLength = get<uint16_t>(bytes, kFleetLengthAt);
    const int siteLength = get<uint16_t>(bytes, kSiteLengthAt);
    const qint64 contentLength = get<uint32_t>(bytes, kContentLengthAt);
    // The lengths must add up to the exact size: F = 4, S = 5 and C = 1000 need 1101 bytes. This
    // also keeps every mid below in range.
    if (fleetLength > kMostNameBytes || siteLength > kMostNameBytes ||
        get<uint16_t>(bytes, kReservedAt) != 0 ||
        qint64(kFixedLength) + fleetLength + siteLength + contentLength + kSignatureBytes != bytes.size())
        return refuse(SiteContentFault::BadLengths,
                      Message::tr("收到的节目内容长度不符（%1 字节），可能不完整，未采用").arg(bytes.size()));
    const QByteArray fleet = bytes.mid(kNamesAt, fleetLength);
    const QByteArray site = bytes.mid(kNamesAt + fleetLength, siteLength);
    // Compared as UTF-8 bytes, as the encoder wrote them.
    if (fleet != expectedFleet.toUtf8())
        return refuse(SiteContentFault::WrongFleet,
                      Message::tr("收到的节目内容属于显示屏群“%1”，不是本站点所在的“%2”，未采用")
                          .arg(QString::fromUtf8(fleet), expectedFleet));
    if (site != expectedSite.toUtf8())
        return refuse(SiteContentFault::WrongSite,
                      Message::tr("收到的节目内容属于站点“%1”，不是本站点“%2”，未采用")
                          .arg(QString::fromUtf8(site), expectedSite));
    const qsizetype signedLength = bytes.size() - kSignatureBytes;
    // The signature is verified before the revision is trusted and before any content is decoded.
    if (!verifySignature(trustedKey, bytes.left(signedLength), bytes.mid(signedLength)))
        return refuse(SiteContentFault::BadSignature,
                      Message::tr("收到的节目内容签名不符（不是所信任的密钥签的，或传输中被改动），未采用"));
    const uint64_t revision = get<uint64_t>(bytes, kRevisionAt);
    // Equal revisions are refused too: with heldRevision 3, revision 3 fails and 4 passes; with
    // heldRevision 0, any revision from 1 passes.
    if (revision <= heldRevision)
        return refuse(SiteContentFault::NotNewer,
                      Message::tr("收到的节目内容是第 %1 版，不比已有的第 %2 版新，未采用")
                          .arg(revision)
                          .arg(heldRevision));
    SiteContent result;
    result.fleet = expectedFleet;
    result.site = expectedSite;
    result.revision = revision;
    result.contentBytes = bytes.mid(kNamesAt + fleetLength + siteLength, contentLength);
    QString why;
    // Decoding runs last, only on bytes already known to be signed and newer.
    auto content = decodeContent(result.contentBytes, &why);
    if (!content)
        return refuse(SiteContentFault::BadContent,
                      Message::tr("收到的节目内容无法读取，未采用：%1").arg(why));
    result.content = std::move(*content);
    if (fault)
        *fault = SiteContentFault::None;
    return result;
}

} // namespace dotsign
