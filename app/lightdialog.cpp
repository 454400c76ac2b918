/*
 * Edits day and night brightness levels and their start times, held in the screen record of the
 * shared project state. Both buttons go through store, which copies the widgets into the screen
 * record, writes them to the project's default keys, copies them into the hardware settings and
 * reports the result; send then also passes the values to the card connection. The level lists
 * come from brightnessLevelNames, and a level is its list index plus one.
 */
#include "app/lightdialog.h"

#include "app/devicecontext.h"
#include "app/levelbox.h"
#include "project/projectfile.h"

#include <QComboBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QTimeEdit>
#include <QVBoxLayout>
#include <algorithm>

namespace dotsign {

namespace {

constexpr int kLevels = 200;

uint8_t hourOf(const QTimeEdit* e)
{
    return static_cast<uint8_t>(e->time().hour());
}

uint8_t minuteOf(const QTimeEdit* e)
{
    return static_cast<uint8_t>(e->time().minute());
}

uint8_t levelOf(const QComboBox* c)
{
    // The list starts at level 1, so index 199 is level 200.
    return static_cast<uint8_t>(c->currentIndex() + 1);
}

} // namespace

QStringList brightnessLevelNames()
{
    QStringList names;
    for (int level = 1; level <= kLevels; ++level)
        names << QString::number(level);
    // Only the first and last numbers get the darkest and brightest labels, and these go through
    // tr so they can be translated.
    names.first() += BrightnessDialog::tr("(最暗)");
    names.last() += BrightnessDialog::tr("(最亮)");
    return names;
}

BrightnessDialog::BrightnessDialog(DeviceContext& context, QWidget* parent)
    : QDialog(parent), m_context(context)
{
    setObjectName(QStringLiteral("BrightnessDialog"));
    setWindowTitle(tr("亮度调节"));
    const ScreenRecord& s = m_context.state.screen;
    // Stored levels are passed as they are; BrightnessLevelBox shows an out-of-range level as the
    // nearest one.
    auto level = [this](int stored) { return new BrightnessLevelBox(stored, this); };
    auto picker = [this](int hour, int minute) {
        // Stored hours and minutes are wrapped, so an hour of 25 opens as 01:00.
        auto* e = new QTimeEdit(QTime(hour % 24, minute % 60), this);
        e->setDisplayFormat(QStringLiteral("HH:mm:ss"));
        return e;
    };
    m_dayLevel = level(s.dayBrightness);
    m_nightLevel = level(s.nightBrightness);
    m_dayStart = picker(s.dayBrightnessHour, s.dayBrightnessMinute);
    m_nightStart = picker(s.nightBrightnessHour, s.nightBrightnessMinute);

    auto* day = new QGroupBox(tr("白天亮度调节时间设定"), this);
    auto* dayGrid = new QGridLayout(day);
    dayGrid->addWidget(new QLabel(tr("白天亮度"), day), 0, 0);
    dayGrid->addWidget(m_dayLevel, 0, 1);
    dayGrid->addWidget(new QLabel(tr("白天亮度调节时间"), day), 1, 0);
    dayGrid->addWidget(m_dayStart, 1, 1);
    auto* night = new QGroupBox(tr("晚上亮度调节时间设定"), this);
    auto* nightGrid = new QGridLayout(night);
    nightGrid->addWidget(new QLabel(tr("晚上亮度调节时间"), night), 0, 0);
    nightGrid->addWidget(m_nightStart, 0, 1);
    nightGrid->addWidget(new QLabel(tr("晚上亮度"), night), 1, 0);
    nightGrid->addWidget(m_nightLevel, 1, 1);

    m_send = new QPushButton(tr("发送"), this);
    auto* close = new QPushButton(tr("关闭"), this);
    m_save = new QPushButton(tr("保存"), this);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    for (QPushButton* b : {m_send, close, m_save})
        buttons->addWidget(b);
    auto* v = new QVBoxLayout(this);
    v->addWidget(day);
    v->addWidget(night);
    v->addLayout(buttons);

    connect(m_send, &QPushButton::clicked, this, &BrightnessDialog::send);
    connect(m_save, &QPushButton::clicked, this, &BrightnessDialog::save);
    connect(close, &QPushButton::clicked, this, &QDialog::reject);
}

Status BrightnessDialog::store()
{
    ProjectState& state = m_context.state;
    ScreenRecord& s = state.screen;
    s.dayBrightnessHour = hourOf(m_dayStart);
    s.dayBrightnessMinute = minuteOf(m_dayStart);
    s.nightBrightnessHour = hourOf(m_nightStart);
    s.nightBrightnessMinute = minuteOf(m_nightStart);
    s.dayBrightness = levelOf(m_dayLevel);
    s.nightBrightness = levelOf(m_nightLevel);
    // The hardware settings are updated whether or not the write succeeded; a failure is reported
    // and returned.
    const Status written = writeDefaultProjectKeys(state, {s.dayBrightness, s.nightBrightness,
                                                           s.dayBrightnessHour, s.dayBrightnessMinute,
                                                           s.nightBrightnessHour, s.nightBrightnessMinute});
    HardwareSettings& hw = state.hw;
    hw.dayBrightnessHour = s.dayBrightnessHour;
    hw.dayBrightnessMinute = s.dayBrightnessMinute;
    hw.nightBrightnessHour = s.nightBrightnessHour;
    hw.nightBrightnessMinute = s.nightBrightnessMinute;
    hw.dayBrightness = s.dayBrightness;
    hw.nightBrightness = s.nightBrightness;
    m_context.report(this, written);
    return written;
}

void BrightnessDialog::save()
{
    // The confirmation is emitted only when the write succeeded; store has already reported any
    // failure.
    if (store())
        emit outcome(tr("亮度已保存"));
}

void BrightnessDialog::send()
{
    // The values are sent whatever store returned, read again from the widgets, and the send
    // button is disabled for the duration of the sendLight call.
    store();
    m_send->setEnabled(false);
    const Status sent = m_context.connection
                            ->sendLight(hourOf(m_dayStart), minuteOf(m_dayStart), hourOf(m_nightStart),
                                        minuteOf(m_nightStart), levelOf(m_dayLevel), levelOf(m_nightLevel))
                            .status;
    m_send->setEnabled(true);
    // The outcome text is emitted before the status is reported, on failure as on success.
    emit outcome(sent ? tr("亮度已发送") : tr("亮度没有发送成功"));
    m_context.report(this, sent);
}

} // namespace dotsign
