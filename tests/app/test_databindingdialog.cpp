// The data binding dialog shows what the zone would show as the operator types,
// and hands back the binding only when a file is named.
#include "app/databindingdialog.h"
#include "app/pixelimage.h"
#include "app/support_window.h"
#include "app/textpanel.h"
#include "project/projectfile.h"
#include "project/projectfolder.h"
#include "project/zonefiles.h"

#include <QCheckBox>
#include <QDir>
#include <QFile>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>
#include <QToolButton>
#include <gtest/gtest.h>

using namespace dotsign;

TEST(DataBindingDialog, ShowsTheDataAsTypedAndUnbinds)
{
    QTemporaryDir root;
    ProjectState state;
    // Sets up a project under the temporary root from the sample project, so the test can add data
    // files beside it.
    ASSERT_TRUE(
        prepareProjectFolder(state, root.path(), QStringLiteral(DOTSIGN_SOURCE_DIR "/samples/Project")).ok);
    ASSERT_TRUE(LoadProject(state, state.projectFilePath).ok);
    QFile data(QDir(projectFolder(state)).filePath(QStringLiteral("rates.json")));
    ASSERT_TRUE(data.open(QIODevice::WriteOnly));
    // A JSON file with one numeric field, which the dialog reads once a file and a field name it.
    data.write(R"({"gold": 485.3})");
    data.close();

    DataBindingDialog dialog(state, state.zone(1, 1));
    // While unbound, the preview shows the zone's own text, and the field box stays disabled until
    // a file is named.
    EXPECT_EQ(dialog.shownLabel()->text(), QStringLiteral("分区自己的文字"));
    EXPECT_FALSE(dialog.fieldEdit()->isEnabled());

    dialog.fileEdit()->setText(QStringLiteral("rates.json"));
    dialog.fieldEdit()->setText(QStringLiteral("gold"));
    dialog.templateEdit()->setText(QStringLiteral("今日金价 {} 元/克"));
    // The template's {} is replaced by the field's value: gold is 485.3, which gives 今日金价 485.3
    // 元/克.
    EXPECT_EQ(dialog.shownLabel()->text(), QStringLiteral("今日金价 485.3 元/克"));
    dialog.fieldEdit()->setText(QStringLiteral("silver"));
    // A field missing from the file still updates the preview, which then names the field in place
    // of a value.
    EXPECT_TRUE(dialog.shownLabel()->text().contains(QStringLiteral("silver")));
    dialog.editableBox()->setChecked(true);

    // binding() carries the typed file and field even though the field has no value in the file.
    const DataBinding chosen = dialog.binding();
    EXPECT_EQ(chosen.file, QStringLiteral("rates.json"));
    EXPECT_EQ(chosen.field, QStringLiteral("silver"));
    EXPECT_TRUE(dialog.webEditable());

    // Unbinding empties the field and returns the preview to the zone's own text.
    dialog.unbindButton()->click();
    EXPECT_FALSE(dialog.binding().isBound());
    EXPECT_TRUE(dialog.binding().field.isEmpty());
    EXPECT_EQ(dialog.shownLabel()->text(), QStringLiteral("分区自己的文字"));
}

// "数据..." in the text panel: the zone shows the file's data, the panel says
// so, and the save keeps the binding.
TEST(DataBindingDialog, TheTextPanelBindsTheCurrentZone)
{
    WindowFixture f;
    f.writeProject(128, 32, {1});
    MainWindow& w = f.open();
    QFile data(QDir(projectFolder(f.state)).filePath(QStringLiteral("queue.txt")));
    ASSERT_TRUE(data.open(QIODevice::WriteOnly));
    data.write("A017\n");
    data.close();
    auto* panel = w.findChild<TextPanel*>();
    ASSERT_NE(panel, nullptr);
    auto* label = panel->findChild<QLabel*>(QStringLiteral("boundDataLabel"));
    ASSERT_NE(label, nullptr);
    // The bound-data label stays hidden while the zone has no binding.
    EXPECT_FALSE(label->isVisibleTo(panel));

    f.dialogs.onExec = [](QDialog& d) {
        // A reference dynamic_cast throws if any other dialog is shown, so an unexpected dialog
        // fails the test.
        auto& dialog = dynamic_cast<DataBindingDialog&>(d);
        dialog.fileEdit()->setText(QStringLiteral("queue.txt"));
        dialog.templateEdit()->setText(QStringLiteral("请 {} 号"));
        return int(QDialog::Accepted);
    };
    // The button runs the dialog through the scripted exec, and on Accepted the binding lands on
    // zone 1, 1 of the window's state.
    panel->findChild<QToolButton*>(QStringLiteral("dataBindingButton"))->click();
    EXPECT_EQ(f.state.zone(1, 1).binding.file, QStringLiteral("queue.txt"));
    EXPECT_TRUE(label->isVisibleTo(panel));
    // The file holds A017 followed by a newline, and the text must contain 请 A017 号, so the
    // newline does not reach the template.
    EXPECT_TRUE(label->text().contains(QStringLiteral("请 A017 号"))) << label->text().toStdString();

    ASSERT_TRUE(SaveProject(f.state, f.state.projectFilePath).ok);
    // A fresh state loaded from disk shows that the template text was saved, not only held in
    // memory.
    ProjectState loaded;
    loaded.setProjectFile(f.state.projectFilePath);
    ASSERT_TRUE(LoadProject(loaded, f.state.projectFilePath).ok);
    EXPECT_EQ(loaded.zone(1, 1).binding.templateText, QStringLiteral("请 {} 号"));
}

// The preview follows the data file as a script rewrites it, without the
// operator selecting another zone; the zone's picture for the screen's
// preview is written at once after binding and after each change.
TEST(DataBindingDialog, ThePreviewFollowsTheDataFile)
{
    WindowFixture f;
    f.writeProject(128, 32, {1});
    MainWindow& w = f.open();
    const QString path = QDir(projectFolder(f.state)).filePath(QStringLiteral("queue.txt"));
    const auto writeData = [&](const QByteArray& bytes) {
        // As a script does it: a new file renamed over the old one.
        QFile next(path + QStringLiteral(".new"));
        ASSERT_TRUE(next.open(QIODevice::WriteOnly));
        next.write(bytes);
        next.close();
        // QFile::rename does not overwrite an existing file, so the old one is removed first;
        // between the two steps the data file is briefly absent.
        QFile::remove(path);
        ASSERT_TRUE(QFile::rename(next.fileName(), path));
    };
    writeData("A017\n");
    auto* label = w.findChild<TextPanel*>()->findChild<QLabel*>(QStringLiteral("boundDataLabel"));
    ASSERT_NE(label, nullptr);
    const QImage before = w.zonePreview()->image();
    const QString bitmap = zoneBitmapFilePath(f.state, 1, 1);
    const auto bitmapBytes = [&] {
        QFile file(bitmap);
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
    };
    // The zone bitmap before binding, empty if none has been written yet.
    const QByteArray unbound = bitmapBytes();
    f.dialogs.onExec = [](QDialog& d) {
        auto& dialog = dynamic_cast<DataBindingDialog&>(d);
        dialog.fileEdit()->setText(QStringLiteral("queue.txt"));
        dialog.templateEdit()->setText(QStringLiteral("请 {} 号"));
        return int(QDialog::Accepted);
    };
    w.findChild<TextPanel*>()->findChild<QToolButton*>(QStringLiteral("dataBindingButton"))->click();
    const QImage bound = w.zonePreview()->image();
    EXPECT_NE(bound, before);
    const QByteArray boundBitmap = bitmapBytes();
    EXPECT_FALSE(boundBitmap.isEmpty());
    EXPECT_NE(boundBitmap, unbound) << "the screen's preview shows the bound text right after binding";

    writeData("B204\n");
    // Nothing here tells the window about the rewrite. qWaitFor spins the event loop for up to 5
    // seconds until the label shows B204.
    ASSERT_TRUE(QTest::qWaitFor([&] { return label->text().contains(QStringLiteral("请 B204 号")); }, 5000))
        << label->text().toStdString();
    // Both the on-screen preview and the written bitmap must change with the new data.
    EXPECT_NE(w.zonePreview()->image(), bound);
    EXPECT_NE(bitmapBytes(), boundBitmap) << "and follows the data file";
}
