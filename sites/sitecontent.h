#pragma once
// What the central publishes, retained, for each site: the site's content
// (its rendering in the content format, download/contentformat.h), whose
// fleet and site it is for, a revision that only grows, and the central's
// Ed25519 signature over all of it. docs/sites.md describes the layout for
// other readers; the offsets below are its truth.
//
// All numbers are little-endian. The message is the fixed part, the fleet's
// name, the site's name, the content, then the signature over every byte
// before it. An agent takes nothing on trust: the size is bounded before
// anything is read, every length is checked against what the message holds,
// and the content is decoded only once the signature and the revision
// passed.

#include "download/screencontent.h"
#include "sites/signingkey.h"

#include <QByteArray>
#include <QString>
#include <cstdint>
#include <optional>

namespace dotsign {

namespace sitecontent {

constexpr char kMagic[8] = {'D', 'S', 'S', 'I', 'T', 'E', '\r', '\n'};
constexpr uint16_t kVersion = 1;

constexpr int kMagicAt = 0;          // 8 bytes
constexpr int kVersionAt = 8;        // uint16
constexpr int kFleetLengthAt = 10;   // uint16, F: bytes of the fleet's name
constexpr int kSiteLengthAt = 12;    // uint16, S: bytes of the site's name
constexpr int kReservedAt = 14;      // uint16, zero
constexpr int kRevisionAt = 16;      // uint64, 1, 2, 3 ... only grows
constexpr int kContentLengthAt = 24; // uint32, C: bytes of the content
constexpr int kNamesAt = 28;         // the fleet's name, then the site's, UTF-8
constexpr int kFixedLength = kNamesAt;
static_assert(sizeof(kMagic) == kVersionAt - kMagicAt);
static_assert(kRevisionAt + 8 == kContentLengthAt);
static_assert(kContentLengthAt + 4 == kFixedLength);
// The content follows the names; the signature (kSignatureBytes) follows the
// content and ends the message: kFixedLength + F + S + C + 64 bytes in all.

// The most bytes of a message. Larger ones are refused before they are read,
// by the central when it would publish one and by an agent when one arrives.
constexpr qint64 kMostBytes = 8 * 1024 * 1024;
// The most bytes of a fleet's or a site's name (both are topic levels).
constexpr int kMostNameBytes = 200;
static_assert(kFixedLength + 2 * kMostNameBytes + kSignatureBytes < kMostBytes);

} // namespace sitecontent

// Why a message was refused, in the order an agent checks.
enum class SiteContentFault {
    None,
    TooLarge,       // over sitecontent::kMostBytes
    NotSiteContent, // no magic
    NewerVersion,   // a format version this agent does not read
    BadLengths,     // the lengths do not add up to the message's size
    WrongFleet,
    WrongSite,
    BadSignature, // forged or tampered
    NotNewer,     // a revision the agent already holds, or an older one
    BadContent,   // signed, but not a content this version reads
};

struct SiteContent
{
    QString fleet;
    QString site;
    uint64_t revision = 0;
    QByteArray contentBytes; // the content format's bytes, as signed
    ScreenContent content;   // those bytes decoded
};

// The message for `site` of `fleet` at `revision` (1 or more) holding
// `contentBytes` (encodeContent's), signed with `key`. Refused when a name
// is no topic level or the message would be larger than kMostBytes.
std::optional<QByteArray> encodeSiteContent(const QString& fleet, const QString& site, uint64_t revision,
                                            const QByteArray& contentBytes, const SigningKey& key,
                                            Status* error);

// Reads a message that arrived for `expectedSite` of `expectedFleet` from an
// agent that holds `heldRevision` (0: none). Refused, with the operator's
// message and the fault, unless it is within the size bound, of this format,
// for this fleet and site, signed by `trustedKey`, newer than what is held,
// and holds a content this version reads.
std::optional<SiteContent> readSiteContent(const QByteArray& bytes, const PublicKey& trustedKey,
                                           const QString& expectedFleet, const QString& expectedSite,
                                           uint64_t heldRevision, Status* error,
                                           SiteContentFault* fault = nullptr);

} // namespace dotsign
