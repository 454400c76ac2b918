#pragma once
// The sign service: keeps every sign of a project showing what the project
// and its data files say now, with nobody at the PC.
//
// Sources of rounds feed it: the project's files (FileWatchSource), and the
// page's edits and "send now" through this class's commands, which return
// domain results. A round loads the project again when something changed,
// renders it once and checks it; the rendering's digest (every frame a
// download would send) and what each sign holds go to the round planner
// (roundplanner.h), which says who is sent what and why; the service
// carries the plan out and tells what happened through its events
// (serviceevents.h), which the journal writes down.
//
// Rounds for changes start at most once per interval, counted from the start
// of the previous send, so a burst of changes becomes one send and the first
// change after a quiet spell goes out at once. A sign that fails is tried
// again after 5 s, 10 s, 20 s ... at most 5 minutes apart, for as long as it
// takes. File notifications and single-shot timers drive it; the files are
// also looked at every few seconds, as notifications can be lost.

#include "fleet/fleetsend.h"
#include "project/preflight.h"
#include "project/projectdocument.h"
#include "service/filewatchsource.h"
#include "service/fleetview.h"
#include "service/journal.h"
#include "service/roundplanner.h"
#include "service/serviceevents.h"

#include <QDateTime>
#include <QElapsedTimer>
#include <QObject>
#include <QSet>
#include <QTimer>
#include <deque>
#include <map>
#include <memory>

namespace dotsign {

struct ServiceOptions
{
    QString projectFile;
    qint64 intervalMs = 5000;
    qint64 retryFirstMs = 5000;
    qint64 retryMaxMs = 5 * 60 * 1000;
    // The watched files are also looked at this often: the system drops
    // notifications when it runs short of watches or file descriptors.
    qint64 pollMs = 5000;
    PortResolver resolve; // e.g. the built-in virtual card
};

// A sign as the page shows it.
struct SignView
{
    Sign sign;
    // idle, waiting, sending, done, unconfirmed (some frames went unanswered:
    // look at the sign), failed
    QString state = QStringLiteral("idle");
    int progress = 0; // 0..100 while sending
    QString message;
    QDateTime lastSent;  // the last send that ended well
    QString lastOutcome; // "done", "unconfirmed", "failed" or empty
    // A sign at a site is driven by the site's agent: `state` is what the
    // agent last reported, `revision` the site content it concerns.
    QString site;
    uint64_t revision = 0;
    QDateTime stateTime;  // when the agent's state began
    QString digest;       // the content the agent reported this state of
    QString availability; // the site's agent: "online", "offline", or empty (not heard of)
    QString heldDigest;   // the content the agent last reported done: what the card shows
    QDateTime lastOutcomeTime;
    bool pictureKnown = false; // the service still has the rendering of heldDigest
};

// A text zone as the page shows it.
struct ZoneView
{
    int program = 0;
    int zone = 0;
    QString programName;
    QString text; // bound zones: the data's text as it is now
    bool editable = false;
    bool bound = false;
    QString dataFile;
};

// What became of an edit from the page.
enum class EditOutcome {
    Saved,
    NoSuchZone,  // no text zone at that place
    NotEditable, // bound to a data file, or not open to the page
    TooLong,     // over kMaxWebZoneText characters
    BadText,     // control characters, or characters the sign cannot show
    AddsErrors,  // the check would find new errors; `findings` names them
    Failed,      // the project could not be read or written
};

// The answer to an edit: its outcome and, when refused, the operator's message.
struct EditResult
{
    EditOutcome outcome = EditOutcome::Saved;
    QString error;
    QList<Finding> findings; // saved: the check of the project as saved; AddsErrors: the new errors
    bool saved() const { return outcome == EditOutcome::Saved; }
};

constexpr int kMaxWebZoneText = 2000;
// Renderings kept for the pictures of signs at sites: a site a few changes
// behind still shows what it holds.
constexpr std::size_t kKnownRenderings = 8;

class SignService : public QObject
{
    Q_OBJECT
public:
    explicit SignService(ServiceOptions options, QObject* parent = nullptr);
    ~SignService() override;

    // Loads the project and the sign list, starts watching and runs the
    // first round (signs whose journal says they hold this rendering are
    // left alone). Fails only when the project cannot be loaded at all.
    Status start();

    // Signs sent to from here, then the signs at sites.
    QList<SignView> signs() const;
    // The signs of each site (the sign list's `site`), which the service
    // never sends to itself.
    QHash<QString, QStringList> signsBySite() const;
    // What a site's agent reported of one of its signs; a sign that is not
    // at that site is left alone (false).
    bool noteRemoteState(const QString& site, const QString& sign, const QString& state,
                         const QString& message, uint64_t revision, const QString& digest,
                         const QDateTime& time);
    // Whether a site's agent is connected, as its retained availability says;
    // `retained`: the broker kept it from before this service heard of the site.
    // Kept for every site heard of, also before any of its signs reported.
    void noteSiteAvailability(const QString& site, bool online, bool retained);
    // Every site of the sign list, in its order, summed up (fleetview.h).
    QList<SiteSummary> sites() const;
    // The digest of the latest rendering fit to go out (what the sites are
    // published); empty before the first.
    QByteArray publishedDigest() const { return m_known.empty() ? QByteArray() : m_known.front().digest; }
    // PNG of what the sign holds, drawn as the virtual sign draws it. A sign
    // sent to from here: the last rendering it was sent, the current one
    // before any send. A sign at a site: the rendering its agent last
    // reported done, while the service still has it (the last few renderings
    // fit to go out are kept). Empty when there is no such sign or picture.
    QByteArray picture(const QString& sign);
    QList<ZoneView> zones() const;
    // The pre-send check of the project as it is now, in Chinese, or in
    // English with `english` (checked again only after a change).
    QList<Finding> findings(bool english);

    // Replaces a zone's text as the page asked, after every check, and saves
    // the project atomically; the change is journalled with `origin`.
    // `english` picks the language of the refusal.
    EditResult editZone(int program, int zone, const QString& text, const QString& origin, bool english);
    // Sends the current rendering to every sign now, whatever the interval.
    void sendNow(const QString& origin);
    // Something the project is made of changed: a round starts once the
    // interval since the previous send has passed. Every source of rounds
    // (the file watcher, the page's edits, the broker) comes in here;
    // `trigger` names the change in the journal.
    void noteChange(const QString& trigger);

    const ServiceOptions& options() const { return m_options; }
    const QString& journalPath() const { return m_journal.path(); }
    bool isSending() const { return m_fleet != nullptr; }
    // What the service does, as it happens (see serviceevents.h for who listens).
    ServiceEvents& events() { return m_events; }

private:
    struct Slot
    {
        SignView view;
        QByteArray heldDigest; // what the sign holds, as far as the service knows
        std::shared_ptr<const ScreenContent> heldRendering;
        QByteArray heldPicture; // of heldRendering, once asked for
        int failures = 0;
        std::unique_ptr<QTimer> retry;
    };
    Status reload();
    void loadSigns();
    void watch();
    void schedule(bool now);
    RoundInput gatherRound();
    void runRound();
    void startSend(const QList<QString>& names, const QStringList& triggers);
    void onSignFinished(int index);
    void onFleetFinished();
    void scheduleRetry(const QString& name, Slot& slot, qint64 delay);
    void skipRound(const RoundPlan& plan);
    Backoff backoff() const;
    QList<Finding> checkIn(const ProjectDocument& state, bool english);
    // A rendering the sites may be given, kept by its digest with its picture once drawn.
    struct KnownRendering
    {
        QByteArray digest;
        std::shared_ptr<const ScreenContent> content;
        QByteArray picture;
    };
    void keepRendering(const std::shared_ptr<const ScreenContent>& content, const QByteArray& digest);
    QByteArray sitePicture(const QString& digest);

    ServiceOptions m_options;
    Journal m_journal;
    ServiceEvents m_events; // after m_journal: its subscriber writes there
    FileWatchSource m_files;
    std::unique_ptr<ProjectDocument> m_state;

    QList<QString> m_order;
    std::map<QString, Slot> m_slots;
    QList<QString> m_remoteOrder;
    std::map<QString, SignView> m_remote; // signs at sites
    std::map<QString, SiteAvailability> m_sites;
    std::deque<KnownRendering> m_known; // newest first, at most kKnownRenderings

    std::shared_ptr<const ScreenContent> m_rendering;
    QByteArray m_digest;
    QByteArray m_picture; // of m_pictureOf
    std::shared_ptr<const ScreenContent> m_pictureOf;
    QList<Finding> m_findings[2];
    bool m_findingsFresh[2] = {false, false};
    bool m_loadFailed = false;
    QString m_loadError;

    // What the next round has to do.
    PendingTriggers m_pending;
    QSet<QString> m_retryDue;

    QTimer m_roundTimer;
    QTimer m_roundRetry; // a round that could not read or check the project is tried again
    int m_roundFailures = 0;
    QElapsedTimer m_clock; // the planner's times are read from it
    std::optional<qint64> m_lastSendStartMs;
    std::unique_ptr<FleetSend> m_fleet;
    std::shared_ptr<const ScreenContent> m_sending;
    QByteArray m_sendingDigest;
    QStringList m_sendingTriggers;
    QList<QString> m_sendingNames;
};

// The first page of every program of `project`, one under the other, drawn
// as the virtual sign draws its LEDs; PNG bytes.
QByteArray renderingPicture(const ScreenContent& project);

} // namespace dotsign
