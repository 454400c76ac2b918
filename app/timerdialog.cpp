/*
 * Formats the clock line and runs the power timer dialog. While the dialog is shown, a one-second
 * timer refreshes the clock label from the context's clock. It stops when the dialog is hidden.
 * "保存" and "发送" both go through store first. store copies the two times into the screen record,
 * writes them to the default project file, copies them into state.hw and reports the write status.
 * "发送" then passes the clock and both times to the connection's sendTimer, re-enables its button
 * and reports the result.
 */
#include "app/timerdialog.h"

#include "app/devicecontext.h"
#include "project/projectfile.h"

#include <QCoreApplication>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QTimeEdit>
#include <QTimer>
#include <QVBoxLayout>

namespace dotsign {

QString clockPanelText(const QDateTime& now, const QStringList& weekdayNames)
{
    const QDate d = now.date();
    const QTime t = now.time();
    // dayOfWeek runs from 1 (Monday) to 7 (Sunday). Taking % 7 turns Sunday into 0, so
    // weekdayNames[0] must be Sunday. A list shorter than the index gives an empty name.
    const int weekday = d.dayOfWeek() % 7; // Sunday first
    const QString name = weekday < weekdayNames.size() ? weekdayNames.at(weekday) : QString();
    // The numbers are not zero-padded, so 08:06:01 reads "8点6分1秒".
    return QCoreApplication::translate("TimerDialog", "%1年%2月%3日%4点%5分%6秒%7")
        .arg(d.year())
        .arg(d.month())
        .arg(d.day())
        .arg(t.hour())
        .arg(t.minute())
        .arg(t.second())
        .arg(name);
}

TimerDialog::TimerDialog(DeviceContext& context, QWidget* parent) : QDialog(parent), m_context(context)
{
    setObjectName(QStringLiteral("TimerDialog"));
    setWindowTitle(tr("开关机及校准 时间"));
    auto* note = new QLabel(tr("注意：当按发送时对显示屏进行时间校准和定时开关机设置"), this);
    m_clock = new QLabel(this);
    m_clock->setObjectName(QStringLiteral("clockPanel"));
    m_clock->setFrameShape(QFrame::Panel);
    m_clock->setFrameShadow(QFrame::Sunken);
    m_clock->setAlignment(Qt::AlignCenter);
    m_clock->setMinimumHeight(32);

    const ScreenRecord& s = m_context.state.screen;
    auto* group = new QGroupBox(this);
    // Seconds are shown but start at 00, because only the hour and minute are kept in the screen
    // record.
    m_powerOn = new QTimeEdit(QTime(s.powerOnHour, s.powerOnMinute), group);
    m_powerOff = new QTimeEdit(QTime(s.powerOffHour, s.powerOffMinute), group);
    for (QTimeEdit* e : {m_powerOn, m_powerOff})
        e->setDisplayFormat(QStringLiteral("HH:mm:ss"));
    auto* grid = new QGridLayout(group);
    grid->addWidget(new QLabel(tr("定时开机时间"), group), 0, 0);
    grid->addWidget(m_powerOn, 0, 1);
    grid->addWidget(new QLabel(tr("定时关机时间"), group), 1, 0);
    grid->addWidget(m_powerOff, 1, 1);

    m_send = new QPushButton(tr("发送"), this);
    m_save = new QPushButton(tr("保存"), this);
    auto* close = new QPushButton(tr("关闭"), this);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    for (QPushButton* b : {m_send, m_save, close})
        buttons->addWidget(b);
    auto* v = new QVBoxLayout(this);
    v->addWidget(note);
    v->addWidget(m_clock);
    v->addWidget(group);
    v->addLayout(buttons);

    m_timer = new QTimer(this);
    m_timer->setInterval(1000);
    connect(m_timer, &QTimer::timeout, this, &TimerDialog::tick);
    connect(m_send, &QPushButton::clicked, this, &TimerDialog::send);
    connect(m_save, &QPushButton::clicked, this, &TimerDialog::save);
    connect(close, &QPushButton::clicked, this, &QDialog::reject);
    // Fills the label at construction so it is not empty before the dialog is first shown.
    tick();
}

void TimerDialog::showEvent(QShowEvent* event)
{
    QDialog::showEvent(event);
    // Ticking at once on show avoids a stale label during the first second.
    tick();
    m_timer->start();
}

void TimerDialog::hideEvent(QHideEvent* event)
{
    m_timer->stop();
    QDialog::hideEvent(event);
}

void TimerDialog::tick()
{
    m_clock->setText(clockPanelText(m_context.clock(), m_context.weekdayNames));
}

// The times go into the screen, the default project file and the hardware
// copies; they stay stored even when sending fails afterwards.
Status TimerDialog::store()
{
    ProjectState& state = m_context.state;
    ScreenRecord& s = state.screen;
    // An hour from 0 to 23 and a minute from 0 to 59 both fit in uint8_t.
    s.powerOnHour = static_cast<uint8_t>(m_powerOn->time().hour());
    s.powerOnMinute = static_cast<uint8_t>(m_powerOn->time().minute());
    s.powerOffHour = static_cast<uint8_t>(m_powerOff->time().hour());
    s.powerOffMinute = static_cast<uint8_t>(m_powerOff->time().minute());
    const Status written =
        writeDefaultProjectKeys(state, {s.powerOnHour, s.powerOnMinute, s.powerOffHour, s.powerOffMinute});
    // The hardware copies are updated even when the file write failed.
    state.hw.powerOnHour = s.powerOnHour;
    state.hw.powerOnMinute = s.powerOnMinute;
    state.hw.powerOffHour = s.powerOffHour;
    state.hw.powerOffMinute = s.powerOffMinute;
    m_context.report(this, written);
    return written;
}

void TimerDialog::save()
{
    // Status tests true on success. Only a successful store emits the status text, and failures
    // are reported inside store.
    if (store())
        emit outcome(tr("开关机时间已保存"));
}

void TimerDialog::send()
{
    // A failed file write does not stop the send, since store has already reported it.
    store();
    // sendTimer runs in this call, so the button stays disabled until the call returns.
    m_send->setEnabled(false);
    // The times are read from the editors again and match what store just copied.
    const Status sent = m_context.connection
                            ->sendTimer(m_context.clock(), static_cast<uint8_t>(m_powerOn->time().hour()),
                                        static_cast<uint8_t>(m_powerOn->time().minute()),
                                        static_cast<uint8_t>(m_powerOff->time().hour()),
                                        static_cast<uint8_t>(m_powerOff->time().minute()))
                            .status;
    m_send->setEnabled(true);
    emit outcome(sent ? tr("开关机时间已发送，显示屏时间已校准") : tr("开关机时间和校时没有发送成功"));
    m_context.report(this, sent);
}

} // namespace dotsign
