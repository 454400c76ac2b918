/*
 * Exercises the main window's playback controls: the pause field, fixed-page box and effect list
 * of PlaybackGroup, and the play mode, timed-play schedule and slot volumes of ProgramPage. The
 * tests type or click as an operator would, then read the ZoneRecord or ProgramRecord in f.state
 * to see what was stored. They also check that simply selecting a zone or program shows its values
 * without writing them back, and that the loading flags on MainWindow and ClockPanel are clear
 * once a load is done.
 */
#include "app/support_window.h"

#include "app/clockpanel.h"
#include "app/playbackgroup.h"
#include "app/programpage.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDateEdit>
#include <QLineEdit>
#include <QRadioButton>
#include <QSpinBox>
#include <QTest>
#include <gtest/gtest.h>

using namespace dotsign;

TEST(MainWindowPlayback, PauseFixedAndEffectCoupling)
{
    WindowFixture f;
    f.writeProject(128, 32, {1});
    MainWindow& w = f.open();
    auto* g = w.findChild<PlaybackGroup*>();
    // z is a reference into the fixture's state, so it follows every store the group makes.
    const ZoneRecord& z = f.state.program(1).zone(1);

    g->stayField()->selectAll();
    // Typing 255 as the pause ticks the fixed box and forces effect 5, shown in the list as "翻页".
    QTest::keyClicks(g->stayField(), QStringLiteral("255"));
    EXPECT_TRUE(g->fixedBox()->isChecked());
    EXPECT_EQ(z.zoneEffect, 5);
    EXPECT_EQ(z.zoneStay, 255);
    EXPECT_EQ(g->effectList()->currentText(), QStringLiteral("翻页"));

    QTest::keyClicks(g->stayField(), QStringLiteral("5")); // "2555"
    EXPECT_FALSE(g->fixedBox()->isChecked());
    // The four-digit 2555 clears the fixed box, and the field falls back to 10, which is also
    // stored.
    EXPECT_EQ(g->stayField()->text(), QStringLiteral("10"));
    EXPECT_EQ(z.zoneStay, 10);

    // Letters are dropped; an empty field keeps the last pause.
    g->stayField()->selectAll();
    QTest::keyClicks(g->stayField(), QStringLiteral("ab"));
    EXPECT_EQ(z.zoneStay, 10);
    QTest::keyClick(g->stayField(), Qt::Key_Backspace);
    EXPECT_EQ(z.zoneStay, 10);
    // A pause the controller's byte cannot hold is not stored ("3", "30" were).
    QTest::keyClicks(g->stayField(), QStringLiteral("300"));
    EXPECT_EQ(z.zoneStay, 30);
    g->stayField()->selectAll();
    // Typing 0 over the selection stores a pause of 0.
    QTest::keyClicks(g->stayField(), QStringLiteral("0"));
    EXPECT_EQ(z.zoneStay, 0);

    // Ticking fixed stores 255 and effect 5 again.
    g->fixedBox()->click();
    EXPECT_EQ(z.zoneStay, 255);
    EXPECT_EQ(z.zoneEffect, 5);
    // With the page fixed, any effect snaps back to "翻页".
    g->effectList()->setCurrentIndex(13);
    // setCurrentIndex emits no activated signal, so the signal is emitted by hand, as an
    // operator's choice would emit it.
    emit g->effectList()->activated(13);
    // List index 4 is "翻页", stored as effect 5; list indexes sit one below the stored effect
    // numbers.
    EXPECT_EQ(g->effectList()->currentIndex(), 4);
    EXPECT_EQ(z.zoneEffect, 5);
    // Unticking fixed stores a pause of 10, not the 0 typed before the box was ticked.
    g->fixedBox()->click();
    EXPECT_EQ(z.zoneStay, 10);
    // With the page no longer fixed, the same choice of index 13 is kept and stored as effect 13 +
    // 1 = 14.
    emit g->effectList()->activated(13);
    EXPECT_EQ(z.zoneEffect, 14);
    // None of these playback edits changes modifiedFlag.
    EXPECT_EQ(f.state.modifiedFlag, 0);
}

TEST(MainWindowPlayback, LoadingShowsWithoutStoring)
{
    WindowFixture f;
    f.writeProject(128, 32, {2}, [](ProjectState& s) {
        // Zone 1 is fixed, with pause 255 and effect 5; zone 2 has pause 4 and effect 14.
        s.program(1).zone(1).zoneStay = 255;
        s.program(1).zone(1).zoneEffect = 5;
        s.program(1).zone(2).zoneStay = 4;
        s.program(1).zone(2).zoneEffect = 14;
    });
    MainWindow& w = f.open();
    auto* g = w.findChild<PlaybackGroup*>();
    f.click(QStringLiteral("分区1 "));
    // A stored pause of 255 shows as the fixed box ticked.
    EXPECT_TRUE(g->fixedBox()->isChecked());
    f.click(QStringLiteral("分区2*"));
    EXPECT_EQ(g->stayField()->text(), QStringLiteral("4"));
    EXPECT_FALSE(g->fixedBox()->isChecked());
    // Selecting the zones wrote nothing back, so both records keep their loaded pause and effect.
    EXPECT_EQ(f.state.program(1).zone(2).zoneStay, 4);
    EXPECT_EQ(f.state.program(1).zone(2).zoneEffect, 14);
    EXPECT_EQ(f.state.program(1).zone(1).zoneStay, 255);
}

TEST(MainWindowPlayback, PlayModeLoadsAndStores)
{
    WindowFixture f;
    // A playMode of 30 shows as fixed length with 30 seconds, and 0 as sequential, as the checks
    // below show.
    f.writeProject(128, 32, {1, 1}, [](ProjectState& s) { s.program(1).playMode = 30; });
    MainWindow& w = f.open();
    auto* page = w.findChild<ProgramPage*>();
    f.click(QStringLiteral("节目1"));
    EXPECT_TRUE(page->fixedLengthButton()->isChecked());
    EXPECT_EQ(page->fixedLengthButton()->text(), QStringLiteral("定长播放                      秒"));
    EXPECT_EQ(page->secondsField()->value(), 30);
    EXPECT_TRUE(page->secondsField()->isEnabled());
    // The play-mode loading guard is clear once the program is shown.
    EXPECT_FALSE(w.playModeLoading);

    f.click(QStringLiteral("节目2"));
    EXPECT_TRUE(page->sequentialButton()->isChecked());
    EXPECT_FALSE(page->secondsField()->isEnabled());
    EXPECT_EQ(f.state.program(2).playMode, 0);
    EXPECT_EQ(f.state.program(1).playMode, 30); // loading stored nothing

    // The seconds are set first, so clicking fixed length stores 60 at once; while it stays
    // checked, later changes to the field are stored directly.
    page->secondsField()->setValue(60);
    page->fixedLengthButton()->click();
    EXPECT_EQ(f.state.program(2).playMode, 60);
    page->secondsField()->setValue(65);
    EXPECT_EQ(f.state.program(2).playMode, 65);
    // Going back to sequential stores 0 and disables the seconds field.
    page->sequentialButton()->click();
    EXPECT_EQ(f.state.program(2).playMode, 0);
    EXPECT_FALSE(page->secondsField()->isEnabled());
}

TEST(MainWindowPlayback, ScheduleEnablingAndDateReset)
{
    WindowFixture f;
    f.writeProject(128, 32, {1}, [](ProjectState& s) {
        s.program(1).timedPlay = 1;
        s.program(1).startDate = QStringLiteral("2024-01-02");
        s.program(1).endDate = QStringLiteral("2024-12-31");
    });
    MainWindow& w = f.open();
    auto* page = w.findChild<ProgramPage*>();
    f.click(QStringLiteral("节目1"));
    EXPECT_TRUE(page->timedPlayBox()->isChecked());
    EXPECT_TRUE(page->startDate()->isEnabled());
    EXPECT_EQ(page->startDate()->date(), QDate(2024, 1, 2));

    // Unticking timed play stores 0, resets both stored dates to the default that the date edits
    // then show, and disables the date edits and volume lists.
    page->timedPlayBox()->click();
    const ProgramRecord& p = f.state.program(1);
    EXPECT_EQ(p.timedPlay, 0);
    EXPECT_EQ(p.startDate, QStringLiteral("2009-05-05"));
    EXPECT_EQ(p.endDate, QStringLiteral("2009-05-05"));
    EXPECT_EQ(page->endDate()->date(), QDate(2009, 5, 5));
    EXPECT_FALSE(page->startDate()->isEnabled());
    EXPECT_FALSE(page->volumeList(4)->isEnabled());

    // Ticking again keeps the reset start date; only a later edit stores a new one, in yyyy-MM-dd
    // form.
    page->timedPlayBox()->click();
    EXPECT_EQ(p.timedPlay, 1);
    EXPECT_EQ(p.startDate, QStringLiteral("2009-05-05"));
    page->startDate()->setDate(QDate(2025, 3, 4));
    EXPECT_EQ(p.startDate, QStringLiteral("2025-03-04"));
}

// Selecting a program never changes it: an untimed program keeps its dates
// even when a timed one was shown before it.
TEST(MainWindowPlayback, SelectingAnUntimedProgramKeepsItsDates)
{
    WindowFixture f;
    f.writeProject(128, 32, {1, 1}, [](ProjectState& s) {
        s.program(1).timedPlay = 1;
        s.program(2).startDate = QStringLiteral("2024-06-01");
    });
    MainWindow& w = f.open();
    auto* page = w.findChild<ProgramPage*>();
    // Program 1 is timed and shown first, so any carry-over into program 2 would show up in its
    // record.
    f.click(QStringLiteral("节目1"));
    f.click(QStringLiteral("节目2"));
    EXPECT_FALSE(page->timedPlayBox()->isChecked());
    EXPECT_FALSE(page->startDate()->isEnabled());
    EXPECT_EQ(f.state.program(2).startDate, QStringLiteral("2024-06-01"));
}

TEST(MainWindowPlayback, VolumesAndUnreadableTimes)
{
    WindowFixture f;
    f.writeProject(128, 32, {1, 1}, [](ProjectState& s) {
        // Volumes 10 and 11 for slots 0 and 1, and an unparsable start time for slot 2.
        s.program(1).slotVolume[0] = 10;
        s.program(1).slotVolume[1] = 11;
        s.program(1).slotStart[2] = QStringLiteral("not a time");
    });
    MainWindow& w = f.open();
    auto* page = w.findChild<ProgramPage*>();
    f.click(QStringLiteral("节目1"));
    EXPECT_EQ(page->volumeList(0)->currentText(), QStringLiteral("10"));
    // 11 finds no entry in the volume list, so the box shows index -1 while the record keeps 11.
    EXPECT_EQ(page->volumeList(1)->currentIndex(), -1);
    EXPECT_EQ(f.state.program(1).slotVolume[1], 11);                          // shown as none, kept
    EXPECT_EQ(f.state.program(1).slotStart[2], QStringLiteral("not a time")); // kept as stored
    // Neither loading guard may stay set after a load that met a bad value.
    EXPECT_FALSE(w.geometryLoading);
    EXPECT_FALSE(w.findChild<ClockPanel*>()->isLoading());

    // The volume lists are enabled only with timed play on, so the box is ticked before choosing
    // index 10, which stores 10.
    page->timedPlayBox()->click();
    page->volumeList(1)->setCurrentIndex(10);
    EXPECT_EQ(f.state.program(1).slotVolume[1], 10);
}
