/*
 * Runs the sign service. It watches the project, its sign list and its zone and data files, and
 * gathers pending triggers into a RoundInput for planRound. It carries each plan out with at most
 * one FleetSend at a time: while m_fleet exists, schedule and runRound do nothing, and
 * onFleetFinished schedules whatever came in meanwhile. Results return through onSignFinished into
 * each sign's Slot, which holds its held digest, failure count and retry timer, and leave as
 * ServiceEvents. Site signs are never sent to here; their views follow noteRemoteState, and their
 * renderings are kept for pictures.
 */
#include "service/signservice.h"

#include "download/contentcheck.h"
#include "fleet/signlist.h"
#include "project/databinding.h"
#include "project/gbk.h"
#include "project/projectfile.h"
#include "project/zonefiles.h"
#include "protocol/frames.h"
#include "render/ledplanes.h"
#include "service/journalwriter.h"
#include "service/servicelanguage.h"

#include <QDir>
#include <QFileInfo>
#include <QJsonObject>
#include <QLoggingCategory>
#include <algorithm>
#include <utility>

namespace dotsign {

Q_LOGGING_CATEGORY(lcService, "dotsign.service")

namespace {

// With no sign list, the project's own link is the one sign.
Sign projectSign(const ProjectDocument& state)
{
    const ScreenRecord& s = state.screen;
    Sign sign;
    sign.link =
        s.linkType == 1 && !s.networkHost.isEmpty()
            ? QStringLiteral("%1://%2:%3")
                  .arg(s.networkProtocol.isEmpty() ? QStringLiteral("tcp") : s.networkProtocol, s.networkHost)
                  .arg(s.networkPort)
            : s.serialPort;
    sign.name = sign.link;
    sign.cardClass = cardClassLetter(s.cardModel);
    // A card address outside 1..128 is pulled to the nearer end: 0 becomes 1, 200 becomes 128.
    sign.address = std::clamp(s.cardAddress, 1, 128);
    sign.baudRate = speedFromBaudRate(s.baudRate);
    return sign;
}

QList<Finding> errorsOf(const QList<Finding>& findings)
{
    QList<Finding> errors;
    for (const Finding& f : findings)
        if (f.severity == Severity::Error)
            errors.append(f);
    return errors;
}

// The errors of `after` that were not among `before` (by place and kind).
QList<Finding> newErrors(const QList<Finding>& before, const QList<Finding>& after)
{
    QList<Finding> added;
    for (const Finding& f : errorsOf(after)) {
        // Only place and code are compared, not the message.
        const bool known = std::any_of(before.begin(), before.end(), [&](const Finding& b) {
            return b.program == f.program && b.zone == f.zone && b.code == f.code;
        });
        if (!known)
            added.append(f);
    }
    return added;
}

EditResult refused(EditOutcome outcome, const QString& error)
{
    EditResult result;
    result.outcome = outcome;
    result.error = error;
    return result;
}

bool hasErrors(const QList<Finding>& findings)
{
    return std::any_of(findings.begin(), findings.end(),
                       [](const Finding& f) { return f.severity == Severity::Error; });
}

QString firstError(const QList<Finding>& findings)
{
    for (const Finding& f : findings)
        if (f.severity == Severity::Error)
            return f.message;
    return QString();
}

} // namespace

SignService::SignService(ServiceOptions options, QObject* parent)
    : QObject(parent), m_options(std::move(options)), m_journal(Journal::pathFor(m_options.projectFile)),
      m_files(m_options.pollMs)
{
    m_clock.start();
    m_roundTimer.setSingleShot(true);
    connect(&m_roundTimer, &QTimer::timeout, this, &SignService::runRound);
    m_roundRetry.setSingleShot(true);
    // Marks the whole project as changed, so the next round reads it again. "retry" names that
    // change only if no other change came first.
    connect(&m_roundRetry, &QTimer::timeout, this, [this] {
        m_pending.noteChange(QStringLiteral("retry")); // read everything again
        schedule(true);
    });
    connect(&m_files, &FileWatchSource::changed, this, &SignService::noteChange);
    // Subscribing in the constructor, before anyone else can connect, is what makes the journal
    // hear each event first.
    subscribeJournal(m_events, m_journal);
}

SignService::~SignService() = default;

Status SignService::start()
{
    // A project that cannot be read fails start before anything is watched or scheduled.
    if (const Status loaded = reload(); !loaded)
        return loaded;
    watch();
    // What each sign was last sent well, as the journal remembers it: a sign
    // already holding this rendering is not sent to again after a restart.
    const auto done = Journal::latestDonePerSign(m_journal.path());
    const auto latest = Journal::latestPerSign(m_journal.path());
    // Only local signs, whose slots loadSigns has just made, are restored from the journal.
    for (auto& [name, slot] : m_slots) {
        if (const auto it = done.find(name); it != done.end()) {
            slot.heldDigest = it->second.value(QStringLiteral("digest")).toString().toLatin1();
            slot.view.lastSent =
                QDateTime::fromString(it->second.value(QStringLiteral("time")).toString(), Qt::ISODateWithMs);
            // Only the current rendering is in memory, so a sign holding an older digest keeps no
            // rendering until a picture is drawn from the current one.
            if (slot.heldDigest == m_digest)
                slot.heldRendering = m_rendering;
        }
        if (const auto it = latest.find(name); it != latest.end()) {
            const QString outcome = it->second.value(QStringLiteral("outcome")).toString();
            // A "skipped" line does not replace the outcome the page shows.
            if (outcome == QLatin1String("done") || outcome == QLatin1String("unconfirmed") ||
                outcome == QLatin1String("failed"))
                slot.view.lastOutcome = outcome;
        }
    }
    // `changed` stays false, so the first round uses the project just read instead of reading it
    // again. Signs that hold something else are still sent, under the name "start".
    m_pending.changeTrigger = QStringLiteral("start");
    schedule(true);
    return Status::success();
}

Status SignService::reload()
{
    QElapsedTimer clock;
    clock.start();
    auto state = std::make_unique<ProjectDocument>();
    const Status loaded = loadProjectForTool(*state, m_options.projectFile);
    if (!loaded) {
        // A failed load keeps the previous project and rendering and only records the error. Later
        // rounds then report StillUnreadable until a change reads the project again.
        m_loadFailed = true;
        m_loadError = loaded.message;
        return loaded;
    }
    m_loadFailed = false;
    m_state = std::move(state);
    // The sign list is found from the project's path, so it is read again with every project
    // reload.
    loadSigns();
    const qint64 loadMs = clock.restart();

    auto planes = std::make_unique<LedPlanes>();
    // The zone pictures in the project folder stay current, as every send keeps them.
    RenderWriteBack pictures = RenderWriteBack::bitmapsOnly(*m_state, {});
    ScreenRendering rendering = renderScreen(*m_state, *planes, {}, pictures.hook());
    m_digest = rendering.content.digest();
    // The cached picture is dropped because the rendering has changed.
    m_picture.clear(); // drawn when a page first asks for it
    m_rendering = std::make_shared<const ScreenContent>(rendering.content);
    const qint64 renderMs = clock.restart();
    // Index 0 is the Chinese check, made here from the rendering just drawn. The English one is
    // marked stale and is made on demand by findings(true).
    m_findings[0] = checkProject(*m_state, rendering);
    m_findingsFresh[0] = true;
    m_findingsFresh[1] = false;
    qCDebug(lcService) << "reloaded: load" << loadMs << "ms, render" << renderMs << "ms, check"
                       << clock.elapsed() << "ms";
    return Status::success();
}

void SignService::loadSigns()
{
    Status error;
    const auto list = SignList::load(SignList::pathFor(m_state->projectFilePath), &error);
    QList<Sign> signs = list ? list->signs() : QList<Sign>();
    // A list that cannot be read is reported to the journal as a note.
    if (!list)
        emit m_events.note(error.message);
    // Only when no local sign is known yet does an unreadable list fall through to the project's
    // own sign.
    if (signs.isEmpty() && !list) {
        // A list that cannot be read keeps the signs the service already had.
        if (!m_order.isEmpty())
            return;
    }
    // A readable but empty list also falls back to the project's own link.
    if (signs.isEmpty())
        signs.append(projectSign(*m_state));
    QList<QString> order;
    std::map<QString, Slot> kept;
    QList<QString> remoteOrder;
    std::map<QString, SignView> remote;
    for (const Sign& sign : signs) {
        if (!sign.site.isEmpty()) {
            // The site's agent drives it over its own links; the broker carries its content.
            remoteOrder.append(sign.name);
            SignView& view = remote[sign.name];
            // A remote sign keeps its reported state only while it stays at the same site; a sign
            // moved to another site starts fresh.
            if (auto old = m_remote.find(sign.name); old != m_remote.end() && old->second.site == sign.site)
                view = old->second;
            else
                view.site = sign.site;
            view.sign = sign;
            continue;
        }
        order.append(sign.name);
        auto old = m_slots.find(sign.name);
        Slot& slot = kept[sign.name];
        if (old != m_slots.end())
            slot = std::move(old->second);
        slot.view.sign = sign;
    }
    // A sign that left the list while being sent to is looked up by name
    // when its result comes, and is simply not found.
    m_order = order;
    // Slots of signs no longer in the list go with the old map, retry timers included.
    m_slots = std::move(kept);
    m_remoteOrder = remoteOrder;
    m_remote = std::move(remote);
}

void SignService::watch()
{
    const QString project = QFileInfo(m_options.projectFile).absoluteFilePath();
    QStringList files{project, SignList::pathFor(project)};
    // Before any project has been read, only the project file and its sign list are watched, so a
    // repaired file is still noticed.
    if (m_state) {
        // Programs and zones are counted from 1 and capped at kMaxPrograms and kZoneSlots, as in
        // zones() and editZone().
        for (int p = 1; p <= std::min(m_state->screen.programCount, kMaxPrograms); ++p)
            for (int z = 1; z <= std::min(m_state->program(p).zoneCount, kZoneSlots); ++z)
                if (m_state->zone(p, z).zoneType == ZoneText)
                    files.append(zoneTextFilePath(*m_state, p, z));
        files.append(boundDataFiles(*m_state));
    }
    m_files.watch(files);
}

void SignService::noteChange(const QString& trigger)
{
    m_pending.noteChange(trigger);
    schedule(false);
}

void SignService::schedule(bool now)
{
    if (m_fleet)
        return; // the end of the send schedules what waits
    const qint64 wait = roundWaitMs(now, m_clock.elapsed(), m_lastSendStartMs, m_options.intervalMs);
    // The timer is only ever brought forward. A 2 s wait that is running stays when a change asks
    // for 30 s, while a forced send asking for 0 replaces a 30 s wait.
    if (m_roundTimer.isActive() && m_roundTimer.remainingTime() <= wait)
        return;
    // QTimer takes int milliseconds, hence the cap.
    m_roundTimer.start(static_cast<int>(std::min<qint64>(wait, INT_MAX)));
}

Backoff SignService::backoff() const
{
    return Backoff{m_options.retryFirstMs, m_options.retryMaxMs};
}

void SignService::skipRound(const RoundPlan& plan)
{
    for (const SignDecision& d : plan.signs) {
        // Plan signs come from m_order, so each already has a slot. Their held digests and retries
        // are not touched.
        Slot& slot = m_slots[d.sign];
        slot.view.state = QStringLiteral("failed");
        slot.view.message = plan.skipReason;
    }
    // The journal writes one skip line per sign from this event.
    emit m_events.roundSkipped(plan);
}

RoundInput SignService::gatherRound()
{
    RoundInput input;
    // Taking the triggers empties them, so anything arriving during this round waits for the next
    // one.
    input.triggers = std::exchange(m_pending, {});
    input.backoff = backoff();
    input.roundFailures = m_roundFailures;
    input.nowMs = m_clock.elapsed();
    // Only a change, or never having read the project, makes a round read it again; a forced send
    // or a retry alone reuses the last rendering.
    if (input.triggers.changed || !m_state) {
        const Status loaded = reload();
        // Called after every read attempt, because the set of zone and data files may have changed
        // with the project.
        watch();
        if (!loaded) {
            input.fault = ContentFault::Unreadable;
            input.faultMessage = loaded.message;
        }
    } else if (m_loadFailed || !m_rendering) {
        input.fault = ContentFault::StillUnreadable;
        input.faultMessage = m_loadError;
    }
    // Checked only when the content was read; the findings are those of the last successful
    // reload.
    if (input.fault == ContentFault::None && hasErrors(m_findings[0])) {
        // The operator sees the findings on the page; nothing goes out until they are mended.
        input.fault = ContentFault::CheckErrors;
        input.faultMessage = QStringLiteral("发送前检查发现错误，未发送：%1").arg(firstError(m_findings[0]));
    }
    input.digest = m_digest;
    // Taking the names over means each due retry is answered by exactly one round.
    const QSet<QString> retries = std::exchange(m_retryDue, {});
    for (const QString& name : std::as_const(m_order)) {
        const Slot& slot = m_slots[name];
        SignState sign{name, slot.heldDigest, retries.contains(name), std::nullopt};
        // A running retry timer becomes an absolute time on the same clock: at now 10000 with 4000
        // left, the retry is at 14000.
        if (slot.retry && slot.retry->isActive())
            sign.retryAtMs = input.nowMs + slot.retry->remainingTime();
        input.signs.append(sign);
    }
    return input;
}

void SignService::runRound()
{
    if (m_fleet)
        return;
    const RoundInput input = gatherRound();
    const RoundPlan plan = planRound(input);
    m_roundFailures = plan.roundFailures;
    // Each plan that carries a round retry restarts that timer with the new delay.
    if (plan.roundRetryInMs)
        m_roundRetry.start(static_cast<int>(*plan.roundRetryInMs));
    if (plan.skipped) {
        skipRound(plan);
        return;
    }
    // Only a rendering that was read this time and passed the check goes
    // on, even when no local sign needs it (the sites may).
    if (m_rendering && input.fault == ContentFault::None) {
        keepRendering(m_rendering, m_digest);
        emit m_events.rendered(m_rendering, m_digest);
    }
    const QList<QString> names = plan.toSend();
    if (names.isEmpty())
        return;
    // Reaching here with signs to send means the content had no fault, so a waiting round retry is
    // no longer needed.
    m_roundRetry.stop();
    startSend(names, plan.sendTriggers());
}

void SignService::startSend(const QList<QString>& names, const QStringList& triggers)
{
    QList<Sign> signs;
    for (const QString& name : names) {
        Slot& slot = m_slots[name];
        // The send replaces any retry that was pending for this sign.
        if (slot.retry)
            slot.retry->stop();
        slot.view.state = QStringLiteral("waiting");
        slot.view.progress = 0;
        slot.view.message.clear();
        signs.append(slot.view.sign);
    }
    // What is sent, its digest, names and triggers are kept until the results come in, so a reload
    // during the send does not change what they refer to. FleetSend's indices count in the order
    // of `names`.
    m_sending = m_rendering;
    m_sendingDigest = m_digest;
    m_sendingNames = names;
    m_sendingTriggers = triggers;
    // The start of this send is what roundWaitMs counts the interval from.
    m_lastSendStartMs = m_clock.elapsed();
    m_fleet = std::make_unique<FleetSend>(m_sending, signs, m_options.resolve);
    connect(m_fleet.get(), &FleetSend::signStarted, this, [this](int i) {
        const QString name = m_sendingNames.value(i);
        if (auto it = m_slots.find(name); it != m_slots.end())
            it->second.view.state = QStringLiteral("sending");
        emit m_events.signSendStarted(name);
    });
    connect(m_fleet.get(), &FleetSend::signProgress, this, [this](int i, qint64 done, qint64 total) {
        // 300 of 1200 bytes gives 25; a total of 0 gives 0; the result is capped at 100.
        if (auto it = m_slots.find(m_sendingNames.value(i)); it != m_slots.end())
            it->second.view.progress =
                total > 0 ? static_cast<int>(std::min<qint64>(100, done * 100 / total)) : 0;
    });
    connect(m_fleet.get(), &FleetSend::signFinished, this, &SignService::onSignFinished);
    connect(m_fleet.get(), &FleetSend::finished, this, &SignService::onFleetFinished);
    emit m_events.roundStarted(names, m_sendingDigest);
    m_fleet->start();
}

void SignService::onSignFinished(int index)
{
    const SignOutcome outcome = m_fleet->outcomes().at(index);
    const QString name = m_sendingNames.value(index);
    const bool done = outcome.state == SignOutcome::Done;
    // A cancelled send is a failed one to the journal and the page.
    const SendOutcome ended = done                                        ? SendOutcome::Done
                              : outcome.state == SignOutcome::Unconfirmed ? SendOutcome::Unconfirmed
                                                                          : SendOutcome::Failed;
    const QString word = QString::fromLatin1(outcomeWord(ended));
    const SignSendEnded event{name,
                              ended,
                              outcome.message,
                              outcome.elapsedMs,
                              m_sendingTriggers.value(index),
                              done ? m_sendingDigest : QByteArray()};
    const auto it = m_slots.find(name);
    // A sign that left the list during the send still gets its journal line, but no state is kept
    // for it.
    if (it == m_slots.end()) {
        emit m_events.signFinished(event);
        return;
    }
    Slot& slot = it->second;
    slot.view.lastOutcome = word;
    slot.view.message = outcome.message;
    slot.view.state = word;
    // A failed or unconfirmed send leaves the held digest empty, and while the retry timer runs
    // the planner reports the sign as waiting instead of sending it for changes.
    const AfterSend after = afterSend(ended, m_sendingDigest, slot.failures, backoff());
    slot.heldDigest = after.heldDigest;
    slot.failures = after.failures;
    if (done) {
        slot.view.progress = 100;
        slot.view.lastSent = QDateTime::currentDateTimeUtc();
        // The sign now holds what was sent, so a picture kept for its earlier rendering no longer
        // applies.
        slot.heldRendering = m_sending;
        slot.heldPicture.clear();
    } else {
        // The wait follows the sign's failure count, for example 20 s after its third failure in a
        // row with the defaults.
        scheduleRetry(name, slot, after.retryInMs.value_or(backoff().firstMs));
    }
    emit m_events.signFinished(event);
}

void SignService::scheduleRetry(const QString& name, Slot& slot, qint64 delay)
{
    // One timer per slot, made on first need and reused. It marks the sign as due and asks for an
    // immediate round; while a send runs, onFleetFinished takes that up.
    if (!slot.retry) {
        slot.retry = std::make_unique<QTimer>();
        slot.retry->setSingleShot(true);
        connect(slot.retry.get(), &QTimer::timeout, this, [this, name] {
            m_retryDue.insert(name);
            schedule(true);
        });
    }
    slot.retry->start(static_cast<int>(delay));
    // The delay is added to the message in whole seconds: 20000 ms shows as 20.
    slot.view.message += QStringLiteral(" (%1秒后重试)").arg(delay / 1000.0, 0, 'f', 0);
}

void SignService::onFleetFinished()
{
    // The send object ends after its own signal has returned.
    m_fleet.release()->deleteLater();
    m_sending.reset();
    emit m_events.roundFinished();
    // A forced send or a due retry that came in during the send starts at once; a change alone
    // waits the interval from this send's start.
    if (!m_pending.forced.isEmpty() || !m_retryDue.isEmpty())
        schedule(true);
    else if (m_pending.changed)
        schedule(false);
}

QList<SignView> SignService::signs() const
{
    QList<SignView> views;
    // Every name in m_order has a slot, so at() finds it; local signs come first, then remote
    // ones, each in list order.
    for (const QString& name : m_order)
        views.append(m_slots.at(name).view);
    for (const QString& name : m_remoteOrder) {
        SignView view = m_remote.at(name);
        if (const auto site = m_sites.find(view.site); site != m_sites.end())
            view.availability = site->second.availability;
        const QByteArray held = view.heldDigest.toLatin1();
        // A remote sign's picture can be shown only when its held digest matches a kept rendering;
        // an empty digest never matches.
        view.pictureKnown = std::any_of(m_known.begin(), m_known.end(), [&](const KnownRendering& known) {
            return !held.isEmpty() && known.digest == held;
        });
        views.append(view);
    }
    return views;
}

QList<SiteSummary> SignService::sites() const
{
    QStringList order;
    QHash<QString, QList<FleetSignState>> signs;
    // Sites are listed in the order their first sign appears in the list.
    for (const QString& name : m_remoteOrder) {
        const SignView& view = m_remote.at(name);
        if (!signs.contains(view.site))
            order.append(view.site);
        signs[view.site].append(FleetSignState{view.state, view.digest});
    }
    QList<SiteSummary> summaries;
    for (const QString& site : std::as_const(order)) {
        const auto agent = m_sites.find(site);
        summaries.append(siteSummary(site, agent != m_sites.end() ? agent->second : SiteAvailability(),
                                     signs.value(site), QString::fromLatin1(publishedDigest())));
    }
    return summaries;
}

QHash<QString, QStringList> SignService::signsBySite() const
{
    QHash<QString, QStringList> sites;
    for (const QString& name : m_remoteOrder)
        sites[m_remote.at(name).site].append(name);
    return sites;
}

void SignService::noteSiteAvailability(const QString& site, bool online, bool retained)
{
    SiteAvailability& agent = m_sites[site];
    const QString word = online ? QStringLiteral("online") : QStringLiteral("offline");
    // A retained copy that says the same again (after a reconnection) is no change.
    if (agent.availability == word)
        return;
    agent.availability = word;
    // Kept by the broker: it changed before this service heard of it, so
    // the moment is not known, only that it was no later than now. (Not
    // the service's start: the broker may have been out of reach then.)
    agent.sinceBefore = retained;
    agent.since = QDateTime::currentDateTimeUtc();
}

bool SignService::noteRemoteState(const QString& site, const QString& sign, const QString& state,
                                  const QString& message, uint64_t revision, const QString& digest,
                                  const QDateTime& time)
{
    const auto it = m_remote.find(sign);
    // A report for an unknown sign, or from a site the sign is not listed under, is ignored and
    // returns false.
    if (it == m_remote.end() || it->second.site != site)
        return false;
    SignView& view = it->second;
    view.state = state;
    view.message = message;
    view.revision = revision;
    view.digest = digest;
    view.stateTime = time;
    // Progress is 100 for "done" and 0 for every other state. Only done or failed counts as an
    // outcome, and only done moves the held digest.
    view.progress = state == QLatin1String("done") ? 100 : 0;
    if (state == QLatin1String("done") || state == QLatin1String("failed")) {
        view.lastOutcome = state;
        view.lastOutcomeTime = time;
    }
    if (state == QLatin1String("done")) {
        view.lastSent = time;
        view.heldDigest = digest;
    }
    return true;
}

void SignService::keepRendering(const std::shared_ptr<const ScreenContent>& content, const QByteArray& digest)
{
    const auto same = std::find_if(m_known.begin(), m_known.end(),
                                   [&](const KnownRendering& known) { return known.digest == digest; });
    // An entry already known is moved to the front and keeps the picture drawn for it, so [B, A]
    // keeping A becomes [A, B]; past kKnownRenderings the oldest goes.
    KnownRendering kept = same != m_known.end() ? std::move(*same) : KnownRendering{digest, content, {}};
    if (same != m_known.end())
        m_known.erase(same);
    m_known.push_front(std::move(kept));
    if (m_known.size() > kKnownRenderings)
        m_known.pop_back();
}

QByteArray SignService::sitePicture(const QString& digest)
{
    const QByteArray wanted = digest.toLatin1();
    for (KnownRendering& known : m_known) {
        if (wanted.isEmpty() || known.digest != wanted)
            continue;
        if (known.picture.isEmpty())
            known.picture = known.content == m_pictureOf && !m_picture.isEmpty()
                                ? m_picture
                                : renderingPicture(*known.content);
        return known.picture;
    }
    return QByteArray();
}

QByteArray SignService::picture(const QString& sign)
{
    // Remote signs are looked up first, and their picture comes from the kept renderings.
    if (const auto remote = m_remote.find(sign); remote != m_remote.end())
        return sitePicture(remote->second.heldDigest);
    const auto it = m_slots.find(sign);
    if (it == m_slots.end())
        return QByteArray();
    // Pictures are drawn once per rendering and kept while a sign holds it.
    const std::shared_ptr<const ScreenContent>& held =
        it->second.heldRendering ? it->second.heldRendering : m_rendering;
    if (!held)
        return QByteArray();
    if (held == m_pictureOf)
        return m_picture;
    for (const auto& [name, slot] : m_slots)
        if (slot.heldRendering == held && !slot.heldPicture.isEmpty())
            return slot.heldPicture;
    QByteArray png = renderingPicture(*held);
    // Only the current rendering's picture is cached service-wide; a held older one is kept in the
    // slot that holds it.
    if (held == m_rendering) {
        m_picture = png;
        m_pictureOf = m_rendering;
    }
    if (it->second.heldRendering)
        it->second.heldPicture = png;
    return png;
}

QList<ZoneView> SignService::zones() const
{
    QList<ZoneView> zones;
    if (!m_state)
        return zones;
    const ProjectDocument& state = *m_state;
    for (int p = 1; p <= std::min(state.screen.programCount, kMaxPrograms); ++p) {
        const ProgramRecord& program = state.program(p);
        for (int z = 1; z <= std::min(program.zoneCount, kZoneSlots); ++z) {
            const ZoneRecord& record = program.zone(z);
            if (record.zoneType != ZoneText)
                continue;
            ZoneView view;
            view.program = p;
            view.zone = z;
            view.programName = program.programName;
            view.bound = !record.binding.file.isEmpty();
            // A zone fed from a data file shows that file's text when it resolves, and is never
            // editable from the page.
            view.editable = record.webEditable && !view.bound;
            view.text = record.zoneText;
            if (view.bound) {
                view.dataFile = record.binding.file;
                const BoundText bound = resolveBoundText(state, record);
                if (bound.ok)
                    view.text = bound.text;
            }
            // The page sees line feeds with no final one; normaliseZoneText in editZone turns them
            // back into the stored form.
            view.text.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
            if (view.text.endsWith(QLatin1Char('\n')))
                view.text.chop(1);
            zones.append(view);
        }
    }
    return zones;
}

QList<Finding> SignService::checkIn(const ProjectDocument& state, bool english)
{
    return checkProject(state, serviceLanguage(english));
}

QList<Finding> SignService::findings(bool english)
{
    // Index 0 is Chinese and 1 English; each is computed once per reload.
    const int k = english ? 1 : 0;
    if (!m_state)
        return {};
    if (!m_findingsFresh[k]) {
        m_findings[k] = checkIn(*m_state, english);
        m_findingsFresh[k] = true;
    }
    return m_findings[k];
}

EditResult SignService::editZone(int program, int zone, const QString& text, const QString& origin,
                                 bool english)
{
    // The edit applies to the project file as it is on disk now, not to the copy this service last
    // rendered.
    ProjectDocument state;
    if (const Status loaded = loadProjectForTool(state, m_options.projectFile); !loaded)
        return refused(EditOutcome::Failed, loaded.message);
    const MessageCatalogue& words = serviceLanguage(english);
    const QString where = words.translate("SignService", "节目%1分区%2").arg(program).arg(zone);
    // Program and zone numbers outside the project's counts, or those of a zone that is not a text
    // zone, are refused before the zone is touched.
    if (program < 1 || program > std::min(state.screen.programCount, kMaxPrograms) || zone < 1 ||
        zone > std::min(state.program(program).zoneCount, kZoneSlots) ||
        state.zone(program, zone).zoneType != ZoneText)
        return refused(EditOutcome::NoSuchZone,
                       words.translate("SignService", "没有%1这个文字分区").arg(where));
    ZoneRecord& record = state.zone(program, zone);
    if (!record.binding.file.isEmpty())
        return refused(EditOutcome::NotEditable,
                       words.translate("SignService", "%1的文字来自数据文件，不能在网页上修改").arg(where));
    if (!record.webEditable)
        return refused(EditOutcome::NotEditable,
                       words.translate("SignService", "%1不允许在网页上修改").arg(where));
    // The length is counted in code points, so a character outside the BMP counts once although it
    // is two QChars.
    if (text.toUcs4().size() > kMaxWebZoneText)
        return refused(
            EditOutcome::TooLong,
            words.translate("SignService", "%1的文字太长（最多%2个字符）").arg(where).arg(kMaxWebZoneText));
    // Line feed, carriage return and tab are the only characters below 0x20 that are let through.
    for (const QChar c : text)
        if (c.unicode() < 0x20 && c != QLatin1Char('\n') && c != QLatin1Char('\r') && c != QLatin1Char('\t'))
            return refused(EditOutcome::BadText,
                           words.translate("SignService", "%1的文字含有控制字符").arg(where));
    if (const QString outside = charactersOutsideGbk(text); !outside.isEmpty())
        return refused(EditOutcome::BadText,
                       words.translate("SignService", "%1: 显示屏不能显示这些字符: %2").arg(where, outside));
    // The page sends line feeds; zone texts keep CR LF and end with one, as their files do.
    const QString stored = normaliseZoneText(text);
    const qsizetype oldLength = record.zoneText.size();
    const QString oldText = std::exchange(record.zoneText, stored);
    // An edit that would stop a sign (a text cut off, say) is refused with
    // what the check found, and nothing is written. The project as it was
    // is checked only when the edited one has errors, to tell which are new:
    // a clean edit costs one rendering.
    QList<Finding> findings = checkIn(state, english);
    // For example, if zone 2 already had an error and the edit to zone 1 adds none of its own, the
    // edit is saved.
    if (!errorsOf(findings).isEmpty()) {
        record.zoneText = oldText;
        const QList<Finding> errorsBefore = errorsOf(checkIn(state, english));
        record.zoneText = stored;
        if (const QList<Finding> added = newErrors(errorsBefore, findings); !added.isEmpty()) {
            EditResult result = refused(EditOutcome::AddsErrors, added.first().message);
            result.findings = added;
            return result;
        }
    }
    // The file is written only after every check above has passed.
    if (const Status saved = SaveProject(state, state.projectFilePath); !saved)
        return refused(EditOutcome::Failed, saved.message);
    // Emitted before noteChange, so the journal's change line comes before the send it causes.
    emit m_events.zoneEdited(ZoneEdited{origin, program, zone, oldLength, stored.size()});
    // The save is this change; the notifications it causes are not another one.
    m_files.acceptAsTheyAre();
    // The round for an edit is a change and waits the interval like a file change.
    noteChange(QStringLiteral("page edit from %1").arg(origin));
    EditResult saved;
    // A saved edit returns everything the check found, warnings and old errors included.
    saved.findings = std::move(findings);
    return saved;
}

void SignService::sendNow(const QString& origin)
{
    // Forces every local sign, in list order; remote signs are not included.
    m_pending.force(m_order, QStringLiteral("page send from %1").arg(origin));
    schedule(true);
}

} // namespace dotsign
