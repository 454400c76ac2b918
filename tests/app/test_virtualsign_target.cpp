// "虚拟显示屏" as a port: a download goes to the built-in virtual card, whose
// content the virtual sign then plays.
#include "app/devicecontext.h"
#include "app/dialogs.h"
#include "download/cardsink.h"
#include "project/projectfile.h"
#include "project/projectfolder.h"
#include "render/fonts.h"
#include "sim/cardcontent.h"
#include "sim/player.h"
#include "sim/virtualcard.h"

#include <QFileInfo>
#include <QTemporaryDir>
#include <gtest/gtest.h>

using namespace dotsign;

namespace {

// Answers every question with Yes and records every box, for the test to check.
class RecordingDialogs : public Dialogs
{
public:
    bool question(QWidget*, const QString& text) override
    {
        questions << text;
        return true;
    }
    void information(QWidget*, const QString& text) override { informations << text; }
    void error(QWidget*, const QString&, const QString& text) override { errors << text; }
    int exec(QDialog&) override { return 0; }
    QString openFileName(QWidget*, const QString&, const QString&) override { return {}; }

    QStringList questions, informations, errors;
};

} // namespace

TEST(VirtualSignTarget, SendingToTheVirtualSignFillsTheBuiltInCard)
{
    installLedFontSubstitutions();
    QTemporaryDir root;
    ProjectState state;
    ASSERT_TRUE(
        prepareProjectFolder(state, root.path(), QStringLiteral(DOTSIGN_SOURCE_DIR "/samples/Project")).ok);
    ASSERT_TRUE(LoadProject(state, state.projectFilePath).ok);
    copyScreenToHardwareSettings(state);
    state.serial.portName = QString::fromUtf8(kVirtualSignPort);
    state.serial.baudRate = 115200;

    RecordingDialogs dialogs;
    LedPlanes planes;
    DeviceContext context(state, dialogs, &planes);
    EXPECT_TRUE(portNamesWithVirtualSign().contains(QString::fromUtf8(kVirtualSignPort)));
    context.startCommand();
    ASSERT_NE(context.virtualCard(), nullptr);
    EXPECT_TRUE(QFileInfo::exists(context.resolvedSerial.portName));       // the card's pseudo-terminal
    EXPECT_EQ(state.serial.portName, QString::fromUtf8(kVirtualSignPort)); // the project keeps the name

    const Status sent = downloadToCard(state, context.connection->exchange(), planes, {});
    ASSERT_TRUE(sent.ok) << sent.message.toStdString();
    const SignContent content = signContentFromCard(*context.virtualCard(), 128, 32, 2);
    ASSERT_EQ(content.programs.size(), 3);
    EXPECT_EQ(content.colours, 2) << "the built-in card has the project's screen";
    Player player(content, QDateTime(QDate(2026, 12, 11), QTime(8, 0)));
    player.tick(500);
    EXPECT_TRUE(player.isLit());
    // Sending programs sets no brightness: the new card plays at the
    // brightness of the project's screen it started with (day 150 from 07:00).
    EXPECT_EQ(player.brightnessLevel(), 150);
    EXPECT_EQ(dialogs.errors, QStringList());
    EXPECT_EQ(dialogs.questions, QStringList());
    EXPECT_EQ(dialogs.informations, QStringList());
}
