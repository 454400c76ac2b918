/*
 * Plays a Player on round LEDs in a window that a 40 ms QTimer drives while it is shown: each tick
 * hands the Player the real time since the last tick, capped, and refresh() redraws the dots, the
 * pause button's label and the status line. Content comes in three ways: setContent builds a fresh
 * Player and keeps the pause state, follow restarts only when the playback itself differs and
 * otherwise applies settings in place, and openExportFile plays a decoded USB-disk file. Notes
 * from the player, the file and the card are merged by collectNotes, which must run again whenever
 * any of them changes. Every handler relies on m_player existing, which the constructor
 * guarantees.
 */
#include "app/virtualsign.h"

#include "sim/exportdecode.h"
#include "sim/playerrender.h"

#include <QCheckBox>
#include <QDateTimeEdit>
#include <QFileDialog>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPushButton>
#include <QVBoxLayout>

namespace dotsign {

namespace {

constexpr int kFrameMs = 40;
// onTimer clamps each step to this: a 10 s stall moves the player on by only 2000 ms.
constexpr int kMaxCatchUpMs = 2000; // after a stall, do not replay minutes at once

} // namespace

// Draws the LEDs as large as the window allows, centred on black.
class LedDotView : public QWidget
{
public:
    explicit LedDotView(QWidget* parent) : QWidget(parent)
    {
        setMinimumSize(160, 60);
        setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
        // The opaque flag holds because paintEvent fills the whole rectangle black before anything
        // else.
        setAttribute(Qt::WA_OpaquePaintEvent);
    }
    void display(const LedImage& leds, int brightness)
    {
        m_leds = leds;
        m_brightness = brightness;
        update();
    }
    QSize sizeHint() const override
    {
        // Six pixels per LED: a 128×32 sign asks for 768×192; before any frame arrives a fixed
        // 640×200.
        return m_leds.isNull() ? QSize(640, 200) : QSize(m_leds.width * 6, m_leds.height * 6);
    }

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter p(this);
        p.fillRect(rect(), Qt::black);
        if (m_leds.isNull())
            return;
        // Largest whole pitch that fits both ways, at least 1: a 900×380 view and a 128×32 sign
        // give min(7, 11) = 7.
        const int pitch = std::max(1, std::min(width() / m_leds.width, height() / m_leds.height));
        const QImage image = renderDots(m_leds, pitch, m_brightness);
        // Centres the image; when even pitch 1 is too large the offsets go negative and the edges
        // fall outside the widget.
        p.drawImage((width() - image.width()) / 2, (height() - image.height()) / 2, image);
    }

private:
    LedImage m_leds;
    // Used only until the first display() call replaces it.
    int m_brightness = 200;
};

VirtualSignWindow::VirtualSignWindow(QWidget* parent) : QWidget(parent)
{
    setWindowTitle(tr("虚拟显示屏"));
    buildUi();
    // The timer is only configured here; showEvent starts it.
    m_timer.setInterval(kFrameMs);
    connect(&m_timer, &QTimer::timeout, this, &VirtualSignWindow::onTimer);
    // Gives m_player a value before any button or timer can call into it.
    setContent(SignContent());
}

VirtualSignWindow::~VirtualSignWindow() = default;

void VirtualSignWindow::buildUi()
{
    m_view = new LedDotView(this);
    m_pause = new QPushButton(tr("暂停"), this);
    m_step = new QPushButton(tr("单步"), this);
    m_restart = new QPushButton(tr("重新开始"), this);
    m_open = new QPushButton(tr("打开U盘文件…"), this);
    m_clockOverride = new QCheckBox(tr("指定时钟"), this);
    m_clock = new QDateTimeEdit(QDateTime::currentDateTime(), this);
    m_clock->setDisplayFormat(QStringLiteral("yyyy-MM-dd HH:mm:ss"));
    m_clock->setCalendarPopup(true);
    // Stays disabled until the override box is ticked; clockOverrideChanged keeps the two in step.
    m_clock->setEnabled(false);
    m_status = new QLabel(this);
    m_status->setTextInteractionFlags(Qt::TextSelectableByMouse);
    m_step->setToolTip(tr("播放到下一页开始或停稳"));
    m_clockOverride->setToolTip(tr("以指定的日期和时间代替电脑时间，预览定时播放"));

    auto* controls = new QHBoxLayout;
    for (QWidget* w :
         {static_cast<QWidget*>(m_pause), static_cast<QWidget*>(m_step), static_cast<QWidget*>(m_restart),
          static_cast<QWidget*>(m_clockOverride), static_cast<QWidget*>(m_clock)})
        controls->addWidget(w);
    controls->addStretch();
    controls->addWidget(m_open);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(m_view, 1);
    layout->addLayout(controls);
    layout->addWidget(m_status);

    connect(m_pause, &QPushButton::clicked, this, &VirtualSignWindow::togglePause);
    connect(m_step, &QPushButton::clicked, this, &VirtualSignWindow::stepOnce);
    connect(m_restart, &QPushButton::clicked, this, &VirtualSignWindow::restart);
    connect(m_open, &QPushButton::clicked, this, &VirtualSignWindow::chooseFile);
    connect(m_clockOverride, &QCheckBox::toggled, this, &VirtualSignWindow::clockOverrideChanged);
    // Editing the date also restarts playback, even with the override off, where restart simply
    // uses the current time.
    connect(m_clock, &QDateTimeEdit::dateTimeChanged, this, &VirtualSignWindow::clockOverrideChanged);
}

QDateTime VirtualSignWindow::startClock(qint64 cardOffsetMs) const
{
    // The override is taken as the sign's time as it stands; the card's clock offset applies only
    // to the computer's time.
    return m_clockOverride->isChecked() ? m_clock->dateTime()
                                        : QDateTime::currentDateTime().addMSecs(cardOffsetMs);
}

void VirtualSignWindow::setContent(const SignContent& content)
{
    // Read from the old player before it is replaced, so a paused preview stays paused on new
    // content.
    const bool paused = m_player && m_player->isPaused();
    m_player = std::make_unique<Player>(content, startClock(content.clockOffsetMs));
    if (paused)
        m_player->setPaused(true);
    // Cleared here; openExportFile refills m_fileNotes only after this call, so the order there
    // matters.
    m_fileNotes.clear();
    collectNotes();
    // Without this the first tick would also count the time from before the content arrived.
    m_elapsed.restart();
    refresh();
}

void VirtualSignWindow::follow(const SignContent& content, const QStringList& notes)
{
    m_cardNotes = notes;
    // m_cardNotes is assigned first, so the collectNotes inside setContent already includes the
    // new card notes.
    if (!m_player || !m_player->content().playsTheSameAs(content)) {
        setContent(content);
        return;
    }
    // Compared before applySettings runs, against the offset the player has held until now.
    const bool clockSet = content.clockOffsetMs != m_player->content().clockOffsetMs;
    m_player->applySettings(content);
    // An override clock wins: a card's clock change moves the sign only when no override is set.
    if (clockSet && !m_clockOverride->isChecked())
        m_player->setClock(QDateTime::currentDateTime().addMSecs(content.clockOffsetMs));
    collectNotes();
    refresh();
}

void VirtualSignWindow::collectNotes()
{
    // Player problems come first, so the status line shows one of them ahead of any file or card
    // note.
    m_notes = m_player->problems() + m_fileNotes + m_cardNotes;
}

bool VirtualSignWindow::openExportFile(const QString& path)
{
    QString error;
    const auto file = readExportFile(path, &error);
    if (!file) {
        // On failure the player and all notes stay as they were; only the status text changes.
        m_status->setText(error);
        return false;
    }
    // A file's content does not come from the card, so the card's notes no longer apply.
    m_cardNotes.clear();
    setContent(file->content);
    for (const ExportIssue& issue : file->issues)
        m_fileNotes << QStringLiteral("%1 (%2)").arg(issue.message).arg(issue.offset);
    collectNotes();
    refresh();
    return true;
}

void VirtualSignWindow::chooseFile()
{
    const QString path = QFileDialog::getOpenFileName(this, tr("打开U盘文件"), QString(),
                                                      QStringLiteral("zorva.kv (*.kv);;*"));
    if (!path.isEmpty())
        openExportFile(path);
}

void VirtualSignWindow::advance(qint64 ms)
{
    m_player->tick(ms);
    refresh();
}

void VirtualSignWindow::onTimer()
{
    // restart() returns the milliseconds since the previous restart and starts counting anew.
    const qint64 ms = std::min<qint64>(m_elapsed.restart(), kMaxCatchUpMs);
    advance(ms);
}

void VirtualSignWindow::setRunning(bool running)
{
    if (running) {
        // Restarted before the timer starts, so the time the window was hidden is not played on
        // the first tick.
        m_elapsed.restart();
        m_timer.start();
    } else {
        m_timer.stop();
    }
}

void VirtualSignWindow::showEvent(QShowEvent* event)
{
    QWidget::showEvent(event);
    setRunning(true);
}

void VirtualSignWindow::hideEvent(QHideEvent* event)
{
    setRunning(false);
    QWidget::hideEvent(event);
}

void VirtualSignWindow::togglePause()
{
    m_player->setPaused(!m_player->isPaused());
    refresh();
}

void VirtualSignWindow::stepOnce()
{
    // Pausing first keeps the timer from playing on past the step.
    m_player->setPaused(true);
    m_player->step();
    refresh();
}

void VirtualSignWindow::restart()
{
    // Moves the clock back to the start without building a new Player, so pause state and notes
    // stay.
    m_player->setClockAtStart(startClock(m_player->content().clockOffsetMs));
    refresh();
}

void VirtualSignWindow::clockOverrideChanged()
{
    m_clock->setEnabled(m_clockOverride->isChecked());
    restart();
}

QString VirtualSignWindow::statusText() const
{
    return m_status->text();
}

void VirtualSignWindow::refresh()
{
    // Runs on every tick, button and content change, so the view, button label and status line
    // always match the player.
    m_view->display(m_player->frame(), m_player->brightnessLevel());
    m_pause->setText(m_player->isPaused() ? tr("播放") : tr("暂停"));
    QString line = m_player->status().line();
    if (!m_notes.isEmpty())
        line += QStringLiteral("  ⚠ %1").arg(m_notes.first());
    m_status->setText(line);
    m_status->setToolTip(m_notes.join(QLatin1Char('\n')));
}

} // namespace dotsign
