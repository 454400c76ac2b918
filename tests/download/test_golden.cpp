// The bundled sample project, downloaded and exported, byte for byte against
// files recorded from the application: what a card receives over the line
// (as the virtual card logs it, answers included) and the USB-disk file.
#include "download/cardsink.h"
#include "exchange/transport.h"
#include "link/signconnection.h"
#include "project/projectfile.h"
#include "project/projectfolder.h"
#include "render/fonts.h"
#include "sim/virtualcard.h"
#include "usbdisk/usbexport.h"

#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

using namespace dotsign;

namespace {

QByteArray readAll(const QString& path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// With DOTSIGN_WRITE_GOLDEN set, the recorded file is replaced by what was
// produced (after a deliberate change of the sample: look at its programs with
// `dotsign-cli planes` first).
QByteArray recorded(const QString& path, const QByteArray& produced)
{
    if (qEnvironmentVariableIsSet("DOTSIGN_WRITE_GOLDEN")) {
        QFile out(path);
        EXPECT_TRUE(out.open(QIODevice::WriteOnly) && out.write(produced) == produced.size())
            << path.toStdString();
    }
    return readAll(path);
}

// The sample project as the command-line tool loads it.
struct SampleProject
{
    QTemporaryDir root;
    ProjectDocument state;
    LedPlanes planes;
    LinkState link;

    SampleProject()
    {
        installLedFontSubstitutions();
        EXPECT_TRUE(
            prepareProjectFolder(state, root.path(), QStringLiteral(DOTSIGN_SOURCE_DIR "/samples/Project"))
                .ok);
        state.hw.screenWidth = 128;
        state.hw.screenHeight = 32;
        state.hw.colourThreshold = 127;
        EXPECT_TRUE(LoadProject(state, state.projectFilePath).ok);
        copyScreenToHardwareSettings(state);
    }
};

} // namespace

TEST(Golden, SampleProjectExportFile)
{
    SampleProject sample;
    const QString path = sample.root.filePath(QStringLiteral("usb/zorva/zorva.kv"));
    const Status s = exportToUsbDisk(sample.state, sample.planes, sample.link, path, false, {});
    ASSERT_TRUE(s.ok) << s.message.toStdString();
    const QByteArray expected =
        recorded(QStringLiteral(DOTSIGN_TEST_DATA "/download/sample.kv"), readAll(path));
    ASSERT_FALSE(expected.isEmpty());
    EXPECT_TRUE(readAll(path) == expected) << "the export file changed";
}

TEST(Golden, SampleProjectOnTheLine)
{
    SampleProject sample;
    VirtualCard card;
    ASSERT_TRUE(card.start().ok);
    QByteArray received;
    QObject::connect(&card, &VirtualCard::frameReceived, &card, [&received](const LoggedFrame& f) {
        received += (describeFrame(f) + QLatin1Char('\n')).toUtf8();
    });
    sample.state.serial.portName = card.portPath();
    sample.state.serial.baudRate = 115200;
    SerialTransport transport(sample.state.serial);
    FrameExchange exchange(transport, sample.link, projectEndpoint(sample.state).cardLine());
    const Status s = downloadToCard(sample.state, exchange, sample.planes, {});
    ASSERT_TRUE(s.ok) << s.message.toStdString();
    const QByteArray expected =
        recorded(QStringLiteral(DOTSIGN_TEST_DATA "/download/sample-serial.txt"), received);
    ASSERT_FALSE(expected.isEmpty());
    EXPECT_EQ(received.split('\n'), expected.split('\n'));
}
