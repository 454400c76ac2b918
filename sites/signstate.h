#pragma once
// What a site's agent says of each of its signs, retained at
// dotsign/FLEET/site/SITE/sign/SIGN/state (docs/sites.md):
//
//   {"digest": "…", "message": "…", "revision": 7, "state": "done",
//    "time": "2026-12-13T20:01:02+08:00"}
//
// `state` is waiting (nothing sent yet, or waiting for the link), sending,
// done (the card confirmed every frame of that revision) or failed; `revision`
// the site content it concerns (0: none yet); `digest` that content's digest
// (64 hex digits, or empty with revision 0); `message` the operator's
// message; `time` when the state began, ISO 8601 with the agent's UTC offset.
// The central reads these from the network: the reader bounds the size,
// checks every type and refuses a state it does not know.

#include "project/status.h"

#include <QByteArray>
#include <QDateTime>
#include <QString>
#include <cstdint>
#include <optional>

namespace dotsign {

struct SiteSignState
{
    enum Kind { Waiting, Sending, Done, Failed };
    Kind state = Waiting;
    uint64_t revision = 0;
    QString digest;
    QString message;
    QDateTime time;

    bool operator==(const SiteSignState& other) const;
};

namespace signstate {
// The most bytes of a payload read; larger ones are refused unread.
constexpr int kMostBytes = 16 * 1024;
// The most characters of a message written; a longer one is cut with "…".
constexpr int kMostMessageChars = 2000;
// JSON numbers are exact up to 2^53: larger revisions are not written.
constexpr uint64_t kMostRevision = (uint64_t(1) << 53) - 1;
} // namespace signstate

const char* signStateWord(SiteSignState::Kind state); // "waiting", "sending", "done", "failed"

// The payload, compact JSON (keys in alphabetical order).
QByteArray encodeSignState(const SiteSignState& state);
// Reads a payload; empty, with the reason, when it is not one.
std::optional<SiteSignState> parseSignState(const QByteArray& bytes, Status* error);

} // namespace dotsign
