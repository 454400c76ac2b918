// The USB-disk export file, byte for byte.
#include "project/zonefiles.h"
#include "protocol/frames.h"
#include "support/freshproject.h"
#include "usbdisk/usbexport.h"

#include <QDir>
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

// A single-colour 128 x 32 screen whose programs each hold one text zone of one page.
struct Fixture
{
    QTemporaryDir dir;
    ProjectDocument state;
    LedPlanes planes;
    LinkState link;

    explicit Fixture(int programs)
    {
        testsupport::makeFreshProject(state, dir.filePath(QStringLiteral("Project.kvp")), 128, 32);
        EXPECT_TRUE(testsupport::addTextPrograms(state, programs,
                                                 [](int n) { return QStringLiteral("特价%1").arg(n); }));
    }

    QByteArray exportFile(bool border = false)
    {
        const QString path = usbExportPath(dir.filePath(QStringLiteral("usb")));
        const Status s = exportToUsbDisk(state, planes, link, path, border, {});
        EXPECT_TRUE(s.ok) << s.message.toStdString();
        return readAll(path);
    }
};

} // namespace

TEST(UsbExport, OneProgramOnePage)
{
    Fixture f(1);
    const QByteArray file = f.exportFile();
    // The expected size is an 8-character header, then three parts for the one program: a
    // 504-character hex index, a 1060-character hex data block and a 530-byte end marker.
    ASSERT_EQ(file.size(), 8 + 504 + 1060 + 530);
    EXPECT_EQ(file.left(8), QByteArray("01013030"));
    // The 504 hex characters decode to a 252-byte index record.
    const QByteArray index = QByteArray::fromHex(file.mid(8, 504));
    EXPECT_EQ(index.left(7), QByteArray("SNDDAT\xFE"));
    EXPECT_EQ(file.mid(8, 504), file.mid(8, 504).toUpper()); // upper-case digits only
    // The 1060 hex characters decode to 530 bytes: a 10-byte head, 512 bytes of data and an 8-byte
    // tail. The 512 bytes match 128 x 32 dots at one bit each.
    const QByteArray block = QByteArray::fromHex(file.mid(512, 1060));
    EXPECT_EQ(block.left(10), QByteArray("SNDDAT\xFD\x01\x01\x02", 10));
    EXPECT_EQ(block.right(8), QByteArray("SNDDEN\xFD\x01"));
    EXPECT_NE(block.mid(10, 512), QByteArray(512, '\0')); // the text lit something
    // The end marker starts at 8 + 504 + 1060 = 1572 and is raw bytes, not hex. Its 8 + 2 + 255 +
    // 265 parts add up to the 530 bytes left.
    const QByteArray marker = file.mid(1572);
    EXPECT_EQ(marker.left(8), QByteArray(8, char(0xFC)));
    EXPECT_EQ(marker.mid(8, 2), QByteArray("\x01\x03", 2));
    EXPECT_EQ(marker.mid(10, 255), QByteArray(255, char(0xFC)));
    EXPECT_EQ(marker.mid(265), QByteArray(265, char(0x97)));
}

TEST(UsbExport, SettingsRecordAndBorder)
{
    Fixture f(1);
    f.state.screen.usbDiskMode = 1;
    const QByteArray file = f.exportFile(true);
    // Setting usbDiskMode and the border changes the last two hex pairs of the header from the
    // default "3030".
    EXPECT_EQ(file.left(8), QByteArray("01013131"));
    // A settings record of 94 hex characters (47 bytes) now sits between the header and the first
    // index.
    const QByteArray settings = QByteArray::fromHex(file.mid(8, 94));
    ASSERT_EQ(settings.size(), 47);
    EXPECT_EQ(settings.right(11), QByteArray::fromHex("30FFFF534E4444454EFFFF"));
    EXPECT_EQ(file.size(), 8 + 94 + 504 + 1060 + 530);
}

TEST(UsbExport, DataRecordsAlwaysCarryAddressOne)
{
    Fixture f(1);
    f.link.address.target = kEveryCard; // "群发"
    const QByteArray file = f.exportFile();
    // The header carries the broadcast target, so it no longer starts with "01".
    EXPECT_EQ(file.left(2), QByteArray("FF"));
    // Byte 7 of the block is the address byte, the same position that holds 0x01 in the head
    // checked by the single-program test.
    EXPECT_EQ(QByteArray::fromHex(file.mid(512, 1060)).at(7), '\x01');
}

TEST(UsbExport, ProgramsFollowEachOtherDirectly)
{
    Fixture f(2);
    const QByteArray file = f.exportFile();
    const int perProgram = 504 + 1060 + 530;
    ASSERT_EQ(file.size(), 8 + 2 * perProgram);
    EXPECT_EQ(file.mid(2, 2), QByteArray("02")); // program count
    const QByteArray second = QByteArray::fromHex(file.mid(8 + perProgram, 504));
    EXPECT_EQ(second.left(7), QByteArray("SNDDAT\xFE"));
    EXPECT_EQ(static_cast<uint8_t>(second.at(155)), 1); // 0-based program index
    // Bytes 8 and 9 of the second program's end marker hold that program's number, 2, where the
    // first program's marker held 1.
    EXPECT_EQ(file.mid(8 + perProgram + 504 + 1060 + 8, 2), QByteArray("\x02\x03", 2));
}

TEST(UsbExport, AFailedExportLeavesThePreviousFile)
{
    Fixture f(1);
    const QString path = usbExportPath(f.dir.filePath(QStringLiteral("usb")));
    const QByteArray good = f.exportFile();
    // Whether the failure comes before or after the temporary file is made, the earlier export
    // must survive unchanged.
    f.state.program(1).startDate = QStringLiteral("not a date"); // the index cannot be built
    const Status s = exportToUsbDisk(f.state, f.planes, f.link, path, false, {});
    EXPECT_FALSE(s.ok);
    EXPECT_TRUE(s.message.startsWith(QStringLiteral("数据没有导入成功。"))) << s.message.toStdString();
    EXPECT_EQ(readAll(path), good);
    // Only the finished file may remain: no hidden temporary file may be left beside it.
    EXPECT_EQ(QDir(f.dir.filePath(QStringLiteral("usb/zorva"))).entryList(QDir::Files | QDir::Hidden),
              QStringList{QStringLiteral("zorva.kv")});
}
