/*
 * Builds the program page's play mode group and schedule group and binds every control to the
 * current program's record. Each control's change signal writes straight into the record returned
 * by program(), which looks it up by currentProgram at the moment of the change, so switching
 * programs needs no rewiring. load() pushes a record into the controls with all their signals
 * blocked, so showing a program never writes it back. The seconds field is a child of the
 * fixed-length radio button, and the event filter repositions it whenever that button is resized
 * or shown.
 */
#include "app/programpage.h"

#include "app/programrules.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDateEdit>
#include <QEvent>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QRadioButton>
#include <QSignalBlocker>
#include <QSpinBox>
#include <QStyle>
#include <QStyleOptionButton>
#include <QTimeEdit>
#include <QVBoxLayout>

namespace dotsign {

namespace {

// Dates and times are stored as text in these fixed formats (the defaults
// "2009-05-05" and "17:30:00" are written in them).
const QString kDateFormat = QStringLiteral("yyyy-MM-dd");
const QString kTimeFormat = QStringLiteral("HH:mm:ss");

// A stored text that cannot be read shows the default; the record keeps its text.
QDate dateOf(const QString& text)
{
    const QDate d = QDate::fromString(text.trimmed(), kDateFormat);
    return d.isValid() ? d : QDate::fromString(kDefaultDate, kDateFormat);
}

QTime timeOf(const QString& text)
{
    const QTime t = QTime::fromString(text.trimmed(), kTimeFormat);
    // Unlike a date, an unreadable time does not fall back to a default slot time; it shows
    // midnight.
    return t.isValid() ? t : QTime(0, 0);
}

// Only marked for translation here. tr() in ProgramPage translates them in the same context,
// Monday first, to match the order of m_weekdays.
const char* const kWeekdayCaptions[7] = {
    QT_TRANSLATE_NOOP("dotsign::ProgramPage", "星期一"), QT_TRANSLATE_NOOP("dotsign::ProgramPage", "星期二"),
    QT_TRANSLATE_NOOP("dotsign::ProgramPage", "星期三"), QT_TRANSLATE_NOOP("dotsign::ProgramPage", "星期四"),
    QT_TRANSLATE_NOOP("dotsign::ProgramPage", "星期五"), QT_TRANSLATE_NOOP("dotsign::ProgramPage", "星期六"),
    QT_TRANSLATE_NOOP("dotsign::ProgramPage", "星期日")};

} // namespace

ProgramPage::ProgramPage(ProjectState& state, QWidget* parent) : QWidget(parent), m_state(state)
{
    setObjectName(QStringLiteral("programPage"));
    auto* layout = new QHBoxLayout(this);
    layout->addWidget(createPlayMode(), 0, Qt::AlignTop);
    layout->addWidget(createSchedule(), 1);
    // The schedule starts disabled, matching timed play being off, until load() sets it from a
    // record.
    enableSchedule(false);
}

ProgramRecord& ProgramPage::program()
{
    // Looked up on every call, so lambdas connected once always write to whichever program is
    // current.
    return m_state.program(m_state.currentProgram);
}

QWidget* ProgramPage::createPlayMode()
{
    m_playMode = new QGroupBox(tr("播放模式"), this);
    m_playMode->setObjectName(QStringLiteral("playModeGroup"));
    m_sequential = new QRadioButton(tr("顺序播放"), m_playMode);
    // The blanks in the caption leave room for m_seconds, which placeSecondsField() lays over
    // them.
    m_fixedLength = new QRadioButton(tr("定长播放                      秒"), m_playMode);
    m_sequential->setChecked(true);
    // The seconds field sits in the gap of the caption, before "秒".
    m_seconds = new QSpinBox(m_fixedLength);
    m_seconds->setObjectName(QStringLiteral("playSecondsField"));
    // The value is 5 to 1800 seconds in steps of 5. The starting 200 stays until load() shows a
    // fixed-length record.
    m_seconds->setRange(5, 1800);
    m_seconds->setSingleStep(5);
    m_seconds->setValue(200);
    m_seconds->setToolTip(tr("显示屏整屏刷新频率"));
    // Enabled only while fixed length is checked; playModeChanged() and load() keep this in step.
    m_seconds->setEnabled(false);
    // The filter watches the button's resize and show events so the child spin box follows the gap
    // in its caption.
    m_fixedLength->installEventFilter(this);
    auto* v = new QVBoxLayout(m_playMode);
    v->addWidget(m_sequential);
    v->addWidget(m_fixedLength);
    v->addStretch();
    // Only the sequential button is connected: the two buttons share a parent and are exclusive,
    // so its toggled signal fires on either change.
    connect(m_sequential, &QRadioButton::toggled, this, &ProgramPage::playModeChanged);
    connect(m_seconds, &QSpinBox::valueChanged, this, &ProgramPage::playModeChanged);
    return m_playMode;
}

void ProgramPage::placeSecondsField()
{
    QStyleOptionButton opt;
    opt.initFrom(m_fixedLength);
    // Left edge = indicator width + label spacing + the advance of "定长播放 ", which is where the
    // blanks begin. The width is the advance of a run of blanks, and the field is centred
    // vertically and no taller than the button.
    const int indicator = m_fixedLength->style()->pixelMetric(QStyle::PM_ExclusiveIndicatorWidth, &opt) +
                          m_fixedLength->style()->pixelMetric(QStyle::PM_RadioButtonLabelSpacing, &opt);
    const QFontMetrics fm(m_fixedLength->font());
    const int left = indicator + fm.horizontalAdvance(tr("定长播放 "));
    const int width = fm.horizontalAdvance(QStringLiteral("                     "));
    const int height = qMin(m_seconds->sizeHint().height(), m_fixedLength->height());
    m_seconds->setGeometry(left, (m_fixedLength->height() - height) / 2, width, height);
}

bool ProgramPage::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == m_fixedLength && (event->type() == QEvent::Resize || event->type() == QEvent::Show))
        placeSecondsField();
    // Always passes on to the base filter, so the watched button still receives its resize and
    // show events.
    return QWidget::eventFilter(watched, event);
}

QGroupBox* ProgramPage::createSchedule()
{
    m_schedule = new QGroupBox(this);
    m_schedule->setObjectName(QStringLiteral("scheduleGroup"));
    m_timedPlay = new QCheckBox(tr("定时播放"), m_schedule);
    m_timedPlay->setObjectName(QStringLiteral("timedPlayBox"));
    m_timedPlay->setToolTip(tr("表示该信息不限制日期"));
    // Uses clicked rather than toggled, so only an operator's click runs timedPlayClicked() and
    // its date reset; setChecked() does not.
    connect(m_timedPlay, &QCheckBox::clicked, this, &ProgramPage::timedPlayClicked);

    // Builds one calendar date edit bound to a ProgramRecord member through a pointer-to-member,
    // so both dates share the code. Each edit joins m_scheduleControls so that timed play enables
    // it.
    auto makeDate = [this](const char* name, const QString& hint, QString ProgramRecord::*field) {
        auto* edit = new QDateEdit(m_schedule);
        edit->setObjectName(QLatin1String(name));
        edit->setDisplayFormat(kDateFormat);
        edit->setCalendarPopup(true);
        edit->setToolTip(hint);
        connect(edit, &QDateEdit::dateChanged, this,
                [this, field](const QDate& d) { program().*field = d.toString(kDateFormat); });
        m_scheduleControls << edit;
        return edit;
    };
    m_startDate = makeDate("startDate", tr("选择该信息显示和播放的开始日期"), &ProgramRecord::startDate);
    m_endDate = makeDate("endDate", tr("选择该信息显示和播放的停止日期"), &ProgramRecord::endDate);

    auto* dates = new QHBoxLayout;
    dates->addWidget(m_timedPlay);
    dates->addSpacing(16);
    dates->addWidget(new QLabel(tr("起播日期"), m_schedule));
    dates->addWidget(m_startDate);
    dates->addWidget(new QLabel(tr("停播日期"), m_schedule));
    dates->addWidget(m_endDate);
    dates->addStretch();

    auto* days = new QHBoxLayout;
    for (int i = 0; i < 7; ++i) {
        auto* box = new QCheckBox(tr(kWeekdayCaptions[i]), m_schedule);
        box->setChecked(true);
        connect(box, &QCheckBox::toggled, this,
                [this, i](bool on) { program().weekdays[static_cast<size_t>(i)] = on ? 1 : 0; });
        m_weekdays[static_cast<size_t>(i)] = box;
        m_scheduleControls << box;
        days->addWidget(box);
    }
    days->addStretch();

    auto* v = new QVBoxLayout(m_schedule);
    v->addLayout(dates);
    v->addLayout(days);
    v->addWidget(createSlots());
    v->addStretch();
    return m_schedule;
}

QWidget* ProgramPage::createSlots()
{
    auto* box = new QWidget(m_schedule);
    auto* grid = new QGridLayout(box);
    grid->setContentsMargins(0, 0, 0, 0);
    for (int i = 0; i < 5; ++i) {
        const auto s = static_cast<size_t>(i);
        m_starts[s] = new QTimeEdit(box);
        m_starts[s]->setObjectName(QStringLiteral("slotStart%1").arg(i + 1));
        m_stops[s] = new QTimeEdit(box);
        m_stops[s]->setObjectName(QStringLiteral("slotStop%1").arg(i + 1));
        m_volumes[s] = new QComboBox(box);
        m_volumes[s]->setObjectName(QStringLiteral("slotVolume%1").arg(i + 1));
        // Items are "0" to kVolumeItems-1, so an item's index equals the volume it shows;
        // volumeIndex() relies on this.
        for (int v = 0; v < kVolumeItems; ++v)
            m_volumes[s]->addItem(QString::number(v));
        for (QTimeEdit* t : {m_starts[s], m_stops[s]})
            t->setDisplayFormat(kTimeFormat);
        connect(m_starts[s], &QTimeEdit::timeChanged, this,
                [this, s](const QTime& t) { program().slotStart[s] = t.toString(kTimeFormat); });
        connect(m_stops[s], &QTimeEdit::timeChanged, this,
                [this, s](const QTime& t) { program().slotStop[s] = t.toString(kTimeFormat); });
        connect(m_volumes[s], &QComboBox::currentIndexChanged, this, [this, s](int index) {
            // An index of -1 means nothing is selected, as load() sets for an out-of-range volume,
            // and it is not stored.
            if (index >= 0)
                program().slotVolume[s] = index;
        });
        m_scheduleControls << m_starts[s] << m_stops[s] << m_volumes[s];
        // Two slots per row keeps the page low enough for the dock.
        const int row = i / 2;
        // Slot i goes to row i/2 and column 0 or 7. Each slot uses six columns, and column 6 is a
        // 24-pixel gap. Example: i=2 gives row 1, column 0; i=3 gives row 1, column 7.
        const int col = (i % 2) * 7;
        grid->addWidget(new QLabel(tr("起播时间%1").arg(i + 1), box), row, col);
        grid->addWidget(m_starts[s], row, col + 1);
        grid->addWidget(new QLabel(tr("停播时间"), box), row, col + 2);
        grid->addWidget(m_stops[s], row, col + 3);
        grid->addWidget(new QLabel(tr("音量"), box), row, col + 4);
        grid->addWidget(m_volumes[s], row, col + 5);
        if (col == 0)
            grid->setColumnMinimumWidth(6, 24);
    }
    // Column 13, after the second slot's six columns, takes up spare width so the slots stay
    // packed to the left.
    grid->setColumnStretch(13, 1);
    return box;
}

void ProgramPage::enableSchedule(bool on)
{
    for (QWidget* w : std::as_const(m_scheduleControls))
        w->setEnabled(on);
}

void ProgramPage::timedPlayClicked(bool on)
{
    enableSchedule(on);
    ProgramRecord& p = program();
    p.timedPlay = on ? 1 : 0;
    // Clearing timed play resets both dates to kDefaultDate in the record and on screen. The
    // blockers stop dateChanged from firing while the edits are set.
    if (!on) {
        p.startDate = kDefaultDate;
        p.endDate = kDefaultDate;
        const QSignalBlocker b1(m_startDate), b2(m_endDate);
        m_startDate->setDate(dateOf(kDefaultDate));
        m_endDate->setDate(dateOf(kDefaultDate));
    }
}

void ProgramPage::playModeChanged()
{
    const bool fixedLength = m_fixedLength->isChecked();
    m_seconds->setEnabled(fixedLength);
    // Sequential stores 0 and fixed length stores the seconds; for example, fixed length at 200
    // stores 200.
    program().playMode = playModeFor(fixedLength, m_seconds->value());
}

void ProgramPage::setScheduleVisible(bool visible)
{
    m_schedule->setVisible(visible);
    // Both groups are hidden or shown together.
    m_playMode->setVisible(visible);
}

void ProgramPage::setScheduleCaption(const QString& caption)
{
    m_schedule->setTitle(caption);
}

void ProgramPage::load(const ProgramRecord& p, bool& playModeLoading)
{
    // Each control once: a second blocker on one object would restore "blocked" last.
    QList<QObject*> controls{m_timedPlay, m_sequential, m_fixedLength, m_seconds};
    for (QWidget* w : std::as_const(m_scheduleControls))
        controls << w;
    // The blockers live until the function returns, so every change below happens with signals
    // blocked and nothing reaches the record.
    std::vector<std::unique_ptr<QSignalBlocker>> blockers;
    for (QObject* o : controls)
        blockers.push_back(std::make_unique<QSignalBlocker>(o));

    m_timedPlay->setChecked(p.timedPlay > 0);
    enableSchedule(p.timedPlay > 0);

    // The caller's flag is true only while the play mode controls are being set.
    playModeLoading = true;
    // Any playMode of 1 or more means fixed length for that many seconds, and 0 or below shows
    // sequential. setValue() clamps a value outside 5..1800.
    const bool fixedLength = p.playMode >= 1;
    (fixedLength ? m_fixedLength : m_sequential)->setChecked(true);
    if (fixedLength)
        m_seconds->setValue(p.playMode);
    // Set directly, because the blocked signals keep playModeChanged() from doing it.
    m_seconds->setEnabled(fixedLength);
    playModeLoading = false;

    for (size_t i = 0; i < 5; ++i) {
        m_starts[i]->setTime(timeOf(p.slotStart[i]));
        m_stops[i]->setTime(timeOf(p.slotStop[i]));
        // volumeIndex() returns -1 for a volume with no item, which clears the selection.
        m_volumes[i]->setCurrentIndex(volumeIndex(p.slotVolume[i]));
    }
    m_startDate->setDate(dateOf(p.startDate));
    m_endDate->setDate(dateOf(p.endDate));
    for (size_t i = 0; i < 7; ++i)
        m_weekdays[i]->setChecked(p.weekdays[i] > 0);
}

} // namespace dotsign
