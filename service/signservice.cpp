#include "service/signservice.h"

#include "download/contentcheck.h"
#include "fleet/signlist.h"
#include "project/databinding.h"
#include "project/gbk.h"
#include "project/projectfile.h"
#include "project/zonefiles.h"
#include "protocol/frames.h"
#include "render/ledplanes.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QJsonObject>
#include <QLoggingCategory>
#include <QTranslator>
#include <algorithm>
#include <sys/stat.h>

namespace dotsign {

Q_LOGGING_CATEGORY(lcService, "dotsign.service")

namespace {

QString say(bool english, const char* zh, const char* en)
{
    return QString::fromUtf8(english ? en : zh);
}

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
    : QObject(parent), m_options(std::move(options)), m_journal(Journal::pathFor(m_options.projectFile))
{
    m_roundTimer.setSingleShot(true);
    connect(&m_roundTimer, &QTimer::timeout, this, &SignService::runRound);
    m_roundRetry.setSingleShot(true);
    connect(&m_roundRetry, &QTimer::timeout, this, [this] {
        m_changed = true; // read everything again
        if (m_changeTrigger.isEmpty())
            m_changeTrigger = QStringLiteral("retry");
        schedule(true);
    });
    connect(&m_pollTimer, &QTimer::timeout, this, [this] { onWatched(QString()); });
    connect(&m_watcher, &QFileSystemWatcher::fileChanged, this, &SignService::onWatched);
    connect(&m_watcher, &QFileSystemWatcher::directoryChanged, this, &SignService::onWatched);
}

SignService::~SignService() = default;

Status SignService::start()
{
    if (const Status loaded = reload(); !loaded)
        return loaded;
    watch();
    if (m_options.pollMs > 0)
        m_pollTimer.start(static_cast<int>(std::min<qint64>(m_options.pollMs, INT_MAX)));
    // What each sign was last sent well, as the journal remembers it: a sign
    // already holding this rendering is not sent to again after a restart.
    const auto done = Journal::latestDonePerSign(m_journal.path());
    const auto latest = Journal::latestPerSign(m_journal.path());
    for (auto& [name, slot] : m_slots) {
        if (const auto it = done.find(name); it != done.end()) {
            slot.heldDigest = it->second.value(QStringLiteral("digest")).toString().toLatin1();
            slot.view.lastSent =
                QDateTime::fromString(it->second.value(QStringLiteral("time")).toString(), Qt::ISODateWithMs);
            if (slot.heldDigest == m_digest)
                slot.heldRendering = m_rendering;
        }
        if (const auto it = latest.find(name); it != latest.end()) {
            const QString outcome = it->second.value(QStringLiteral("outcome")).toString();
            if (outcome == QLatin1String("done") || outcome == QLatin1String("unconfirmed") ||
                outcome == QLatin1String("failed"))
                slot.view.lastOutcome = outcome;
        }
    }
    m_changeTrigger = QStringLiteral("start");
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
        m_loadFailed = true;
        m_loadError = loaded.message;
        return loaded;
    }
    m_loadFailed = false;
    m_state = std::move(state);
    loadSigns();
    const qint64 loadMs = clock.restart();

    auto planes = std::make_unique<LedPlanes>();
    // The zone pictures in the project folder stay current, as every send keeps them.
    RenderWriteBack pictures = RenderWriteBack::bitmapsOnly(*m_state, {});
    ScreenRendering rendering = renderScreen(*m_state, *planes, {}, pictures.hook());
    m_digest = rendering.content.digest();
    m_picture.clear(); // drawn when a page first asks for it
    m_rendering = std::make_shared<const ScreenContent>(rendering.content);
    const qint64 renderMs = clock.restart();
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
    if (!list)
        m_journal.append(
            {{QStringLiteral("kind"), QStringLiteral("note")}, {QStringLiteral("message"), error.message}});
    if (signs.isEmpty() && !list) {
        // A list that cannot be read keeps the signs the service already had.
        if (!m_order.isEmpty())
            return;
    }
    if (signs.isEmpty())
        signs.append(projectSign(*m_state));
    QList<QString> order;
    std::map<QString, Slot> kept;
    for (const Sign& sign : signs) {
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
    m_slots = std::move(kept);
}

SignService::FileMark SignService::markOf(const QString& path)
{
    struct stat st;
    FileMark mark;
    if (::stat(QFile::encodeName(path).constData(), &st) != 0)
        return mark;
    mark.exists = true;
    mark.inode = st.st_ino;
    mark.size = st.st_size;
    mark.mtimeNs = qint64(st.st_mtim.tv_sec) * 1000000000 + st.st_mtim.tv_nsec;
    return mark;
}

void SignService::watch()
{
    QStringList files{QFileInfo(m_options.projectFile).absoluteFilePath(),
                      SignList::pathFor(QFileInfo(m_options.projectFile).absoluteFilePath())};
    if (m_state) {
        for (int p = 1; p <= std::min(m_state->screen.programCount, kMaxPrograms); ++p)
            for (int z = 1; z <= std::min(m_state->program(p).zoneCount, kZoneSlots); ++z)
                if (m_state->zone(p, z).zoneType == ZoneText)
                    files.append(zoneTextFilePath(*m_state, p, z));
        files.append(boundDataFiles(*m_state));
    }
    files.removeDuplicates();
    files.removeAll(QString());
    m_watchedFiles = files;
    m_marks.clear();
    QStringList paths;
    for (const QString& f : files) {
        m_marks[f] = markOf(f);
        if (m_marks[f].exists)
            paths.append(f);
        const QString dir = QFileInfo(f).absolutePath();
        if (QFileInfo(dir).isDir())
            paths.append(dir);
    }
    paths.removeDuplicates();
    QStringList stale = m_watcher.files() + m_watcher.directories();
    QStringList added;
    for (const QString& p : paths)
        if (!stale.removeOne(p))
            added.append(p);
    if (!stale.isEmpty())
        m_watcher.removePaths(stale);
    if (!added.isEmpty())
        m_watcher.addPaths(added);
}

void SignService::onWatched(const QString& path)
{
    QString changed;
    for (const QString& f : std::as_const(m_watchedFiles)) {
        const FileMark now = markOf(f);
        if (!(now == m_marks[f])) {
            m_marks[f] = now;
            if (changed.isEmpty())
                changed = f;
        }
        // A file replaced by a rename, or deleted and written again, has left the watch.
        if (now.exists && !m_watcher.files().contains(f))
            m_watcher.addPath(f);
    }
    Q_UNUSED(path)
    if (!changed.isEmpty())
        noteChange(QStringLiteral("file %1").arg(QFileInfo(changed).fileName()));
}

void SignService::noteChange(const QString& trigger)
{
    if (!m_changed)
        m_changeTrigger = trigger;
    m_changed = true;
    schedule(false);
}

void SignService::schedule(bool now)
{
    if (m_fleet)
        return; // the end of the send schedules what waits
    qint64 wait = 0;
    if (!now && m_lastSendStart.isValid())
        wait = std::max<qint64>(0, m_options.intervalMs - m_lastSendStart.elapsed());
    if (m_roundTimer.isActive() && m_roundTimer.remainingTime() <= wait)
        return;
    m_roundTimer.start(static_cast<int>(std::min<qint64>(wait, INT_MAX)));
}

void SignService::journalSkipped(const QString& message, const QString& trigger)
{
    for (const QString& name : std::as_const(m_order)) {
        Slot& slot = m_slots[name];
        slot.view.state = QStringLiteral("failed");
        slot.view.message = message;
        m_journal.append({{QStringLiteral("kind"), QStringLiteral("send")},
                          {QStringLiteral("sign"), name},
                          {QStringLiteral("outcome"), QStringLiteral("skipped")},
                          {QStringLiteral("message"), message},
                          {QStringLiteral("durationMs"), 0},
                          {QStringLiteral("trigger"), trigger}});
    }
    emit roundSkipped(message);
}

void SignService::runRound()
{
    if (m_fleet)
        return;
    const QString changeTrigger = std::exchange(m_changeTrigger, QString());
    if (m_changed || !m_state) {
        m_changed = false;
        const Status loaded = reload();
        watch();
        if (!loaded) {
            m_forced.clear();
            m_retryDue.clear();
            journalSkipped(loaded.message, changeTrigger);
            retryRound();
            return;
        }
    }
    const QSet<QString> forced = std::exchange(m_forced, {});
    const QSet<QString> retries = std::exchange(m_retryDue, {});
    const QString forcedTrigger = std::exchange(m_forcedTrigger, QString());
    if (m_loadFailed || !m_rendering) {
        if (!forced.isEmpty() || !retries.isEmpty())
            journalSkipped(m_loadError, forced.isEmpty() ? QStringLiteral("retry") : forcedTrigger);
        return;
    }
    QList<QString> names;
    QStringList triggers;
    for (const QString& name : std::as_const(m_order)) {
        Slot& slot = m_slots[name];
        const bool waitingForRetry = slot.retry && slot.retry->isActive();
        if (forced.contains(name))
            triggers.append(forcedTrigger);
        else if (retries.contains(name))
            triggers.append(QStringLiteral("retry"));
        else if (slot.heldDigest != m_digest && !waitingForRetry)
            triggers.append(changeTrigger.isEmpty() ? QStringLiteral("change") : changeTrigger);
        else
            continue;
        names.append(name);
    }
    if (names.isEmpty())
        return;
    if (hasErrors(m_findings[0])) {
        // The operator sees the findings on the page; nothing goes out until they are mended.
        const QString message =
            QStringLiteral("发送前检查发现错误，未发送：%1").arg(firstError(m_findings[0]));
        journalSkipped(message, triggers.first());
        // A file that could not be read just now (no descriptors left, say)
        // reads as missing: look again later, not only on the next change.
        retryRound();
        return;
    }
    m_roundFailures = 0;
    m_roundRetry.stop();
    startSend(names, triggers);
}

void SignService::retryRound()
{
    qint64 delay = m_options.retryFirstMs;
    for (int i = 0; i < m_roundFailures && delay < m_options.retryMaxMs; ++i)
        delay *= 2;
    ++m_roundFailures;
    m_roundRetry.start(static_cast<int>(std::min(delay, m_options.retryMaxMs)));
}

void SignService::startSend(const QList<QString>& names, const QStringList& triggers)
{
    QList<Sign> signs;
    for (const QString& name : names) {
        Slot& slot = m_slots[name];
        if (slot.retry)
            slot.retry->stop();
        slot.view.state = QStringLiteral("waiting");
        slot.view.progress = 0;
        slot.view.message.clear();
        signs.append(slot.view.sign);
    }
    m_sending = m_rendering;
    m_sendingDigest = m_digest;
    m_sendingNames = names;
    m_sendingTriggers = triggers;
    m_lastSendStart.start();
    m_fleet = std::make_unique<FleetSend>(m_sending, signs, m_options.resolve);
    connect(m_fleet.get(), &FleetSend::signStarted, this, [this](int i) {
        if (auto it = m_slots.find(m_sendingNames.value(i)); it != m_slots.end())
            it->second.view.state = QStringLiteral("sending");
    });
    connect(m_fleet.get(), &FleetSend::signProgress, this, [this](int i, qint64 done, qint64 total) {
        if (auto it = m_slots.find(m_sendingNames.value(i)); it != m_slots.end())
            it->second.view.progress =
                total > 0 ? static_cast<int>(std::min<qint64>(100, done * 100 / total)) : 0;
    });
    connect(m_fleet.get(), &FleetSend::signFinished, this, &SignService::onSignFinished);
    connect(m_fleet.get(), &FleetSend::finished, this, &SignService::onFleetFinished);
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
    m_journal.append(
        {{QStringLiteral("kind"), QStringLiteral("send")},
         {QStringLiteral("sign"), name},
         {QStringLiteral("outcome"), word},
         {QStringLiteral("message"), outcome.message},
         {QStringLiteral("durationMs"), outcome.elapsedMs},
         {QStringLiteral("trigger"), m_sendingTriggers.value(index)},
         {QStringLiteral("digest"), QString::fromLatin1(done ? m_sendingDigest : QByteArray())}});
    const auto it = m_slots.find(name);
    if (it == m_slots.end())
        return;
    Slot& slot = it->second;
    slot.view.lastOutcome = word;
    slot.view.message = outcome.message;
    slot.view.state = word;
    if (done) {
        slot.view.progress = 100;
        slot.view.lastSent = QDateTime::currentDateTimeUtc();
        slot.heldDigest = m_sendingDigest;
        slot.heldRendering = m_sending;
        slot.heldPicture.clear();
        slot.failures = 0;
    } else {
        // What the card holds now is not known: a part of the programs may
        // have arrived, or all of them unconfirmed. It is sent again.
        slot.heldDigest.clear();
        scheduleRetry(name, slot);
    }
}

void SignService::scheduleRetry(const QString& name, Slot& slot)
{
    ++slot.failures;
    qint64 delay = m_options.retryFirstMs;
    for (int i = 1; i < slot.failures && delay < m_options.retryMaxMs; ++i)
        delay *= 2;
    delay = std::min(delay, m_options.retryMaxMs);
    if (!slot.retry) {
        slot.retry = std::make_unique<QTimer>();
        slot.retry->setSingleShot(true);
        connect(slot.retry.get(), &QTimer::timeout, this, [this, name] {
            m_retryDue.insert(name);
            schedule(true);
        });
    }
    slot.retry->start(static_cast<int>(delay));
    slot.view.message += QStringLiteral(" (%1秒后重试)").arg(delay / 1000.0, 0, 'f', 0);
}

void SignService::onFleetFinished()
{
    // The send object ends after its own signal has returned.
    m_fleet.release()->deleteLater();
    m_sending.reset();
    emit roundFinished();
    if (!m_forced.isEmpty() || !m_retryDue.isEmpty())
        schedule(true);
    else if (m_changed)
        schedule(false);
}

QList<SignView> SignService::signs() const
{
    QList<SignView> views;
    for (const QString& name : m_order)
        views.append(m_slots.at(name).view);
    return views;
}

QByteArray SignService::picture(const QString& sign)
{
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
            view.editable = record.webEditable && !view.bound;
            view.text = record.zoneText;
            if (view.bound) {
                view.dataFile = record.binding.file;
                const BoundText bound = resolveBoundText(state, record);
                if (bound.ok)
                    view.text = bound.text;
            }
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
    if (!english)
        return checkProject(state);
    if (!m_english) {
        m_english = std::make_unique<QTranslator>();
        if (!m_english->load(QStringLiteral(":/service-i18n/dotsign_en.qm")))
            m_english.reset();
    }
    // The check's messages are looked up while it runs, on this thread.
    if (m_english)
        QCoreApplication::installTranslator(m_english.get());
    QList<Finding> findings = checkProject(state);
    if (m_english)
        QCoreApplication::removeTranslator(m_english.get());
    return findings;
}

QList<Finding> SignService::findings(bool english)
{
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
    ProjectDocument state;
    if (const Status loaded = loadProjectForTool(state, m_options.projectFile); !loaded)
        return refused(EditOutcome::Failed, loaded.message);
    const QString where = say(english, "节目%1分区%2", "program %1 zone %2").arg(program).arg(zone);
    if (program < 1 || program > std::min(state.screen.programCount, kMaxPrograms) || zone < 1 ||
        zone > std::min(state.program(program).zoneCount, kZoneSlots) ||
        state.zone(program, zone).zoneType != ZoneText)
        return refused(EditOutcome::NoSuchZone,
                       say(english, "没有%1这个文字分区", "there is no text zone %1").arg(where));
    ZoneRecord& record = state.zone(program, zone);
    if (!record.binding.file.isEmpty())
        return refused(EditOutcome::NotEditable,
                       say(english, "%1的文字来自数据文件，不能在网页上修改",
                           "the text of %1 comes from a data file and cannot be changed on the page")
                           .arg(where));
    if (!record.webEditable)
        return refused(EditOutcome::NotEditable,
                       say(english, "%1不允许在网页上修改", "%1 may not be changed on the page").arg(where));
    if (text.toUcs4().size() > kMaxWebZoneText)
        return refused(EditOutcome::TooLong, say(english, "%1的文字太长（最多%2个字符）",
                                                 "the text of %1 is too long (at most %2 characters)")
                                                 .arg(where)
                                                 .arg(kMaxWebZoneText));
    for (const QChar c : text)
        if (c.unicode() < 0x20 && c != QLatin1Char('\n') && c != QLatin1Char('\r') && c != QLatin1Char('\t'))
            return refused(EditOutcome::BadText,
                           say(english, "%1的文字含有控制字符", "the text of %1 contains control characters")
                               .arg(where));
    if (const QString outside = charactersOutsideGbk(text); !outside.isEmpty())
        return refused(EditOutcome::BadText, say(english, "%1: 显示屏不能显示这些字符: %2",
                                                 "%1: the sign cannot show these characters: %2")
                                                 .arg(where, outside));
    // The page sends line feeds; zone texts keep CR LF and end with one, as their files do.
    const QString stored = normaliseZoneText(text);
    const qsizetype oldLength = record.zoneText.size();
    const QList<Finding> errorsBefore = errorsOf(checkIn(state, english));
    record.zoneText = stored;
    // An edit that would stop a sign (a text cut off, say) is refused with
    // what the check found, and nothing is written.
    QList<Finding> findings = checkIn(state, english);
    if (const QList<Finding> added = newErrors(errorsBefore, findings); !added.isEmpty()) {
        EditResult result = refused(EditOutcome::AddsErrors, added.first().message);
        result.findings = added;
        return result;
    }
    if (const Status saved = SaveProject(state, state.projectFilePath); !saved)
        return refused(EditOutcome::Failed, saved.message);
    m_journal.append({{QStringLiteral("kind"), QStringLiteral("change")},
                      {QStringLiteral("origin"), origin},
                      {QStringLiteral("program"), program},
                      {QStringLiteral("zone"), zone},
                      {QStringLiteral("oldLength"), oldLength},
                      {QStringLiteral("newLength"), stored.size()}});
    // The save is this change; the notifications it causes are not another one.
    for (const QString& f : std::as_const(m_watchedFiles))
        m_marks[f] = markOf(f);
    noteChange(QStringLiteral("page edit from %1").arg(origin));
    EditResult saved;
    saved.findings = std::move(findings);
    return saved;
}

void SignService::sendNow(const QString& origin)
{
    for (const QString& name : std::as_const(m_order))
        m_forced.insert(name);
    m_forcedTrigger = QStringLiteral("page send from %1").arg(origin);
    schedule(true);
}

} // namespace dotsign
