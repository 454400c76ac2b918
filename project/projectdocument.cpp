/*
 * Gives a document its project location and new-project defaults, and copies screen settings into
 * the hardware settings. setNewProjectDefaults fills the screen record from the current hardware
 * and line settings and resets every program slot through initProgram.
 * copyScreenToHardwareSettings works the other way, from the screen into the hardware settings,
 * and keeps the account and unit-board fields of the hardware settings.
 */
#include "project/projectdocument.h"

#include "project/linksettings.h"

#include <QFileInfo>

namespace dotsign {

void ProjectDocument::setProjectFile(const QString& filePath)
{
    // QFileInfo splits the path; for "/home/a/Project.kvp" projectDir becomes "/home/a/" and
    // projectFileName "Project.kvp", while for "/x.kvp" path() is already "/" and no second slash
    // is added.
    const QFileInfo info(filePath);
    projectDir = info.path();
    if (!projectDir.endsWith(QLatin1Char('/')))
        projectDir += QLatin1Char('/');
    projectFileName = info.fileName();
    projectFilePath = projectDir + projectFileName;
}

static void initProgram(ProgramRecord& p, int n, const HardwareSettings& hw)
{
    // These are the same five time slots the project file uses as key defaults, so a fresh program
    // and an absent key agree.
    static const char* const starts[5] = {"00:00:00", "05:00:00", "08:00:00", "17:30:00", "22:00:00"};
    static const char* const stops[5] = {"05:00:00", "08:00:00", "17:30:00", "22:00:00", "23:59:59"};
    // Programs are numbered from 1 but their ids from 0: program 1 gets id 0.
    p.programId = static_cast<uint8_t>(n - 1);
    p.programName = QStringLiteral("节目%1").arg(n);
    p.zoneCount = 1;
    p.layoutTemplate = 1;
    p.playMode = 0;
    p.timedPlay = 0;
    p.startDate = QStringLiteral("2009-05-05");
    p.endDate = QStringLiteral("2009-05-05");
    p.weekdays.fill(1);
    for (int i = 0; i < 5; ++i) {
        p.slotStart[i] = QLatin1String(starts[i]);
        p.slotStop[i] = QLatin1String(stops[i]);
        p.slotVolume[i] = 0;
    }
    p.voiceGender = 0;
    for (int slot = 1; slot <= kZoneSlots; ++slot) {
        ZoneRecord& z = p.zone(slot);
        z.zoneFlag = 0;
        z.zoneType = ZoneText;
        z.zoneX = 0;
        z.zoneY = 0;
        z.zoneHeight = hw.screenHeight;
        z.zoneInfoHeight = 0;
        z.zonePlainText = 0;
        z.zoneWidth = hw.screenWidth;
        z.zoneFile.clear();
        z.zoneText.clear();
        z.zoneEffect = 1;
        z.zoneClearFirst = 1;
        z.zoneSpeed = 3;
        z.zoneStay = 4;
        z.clockFixedText.clear();
        z.zoneFont = 0;
        z.zoneFontSize = 1;
        z.clockStyle = 0;
        z.zoneColour = 1;
        z.zoneInfoX = 0;
        z.zoneInfoY = 0;
        z.zoneInfoSpacing = 0;
        z.clockWeekPos = 0;
        z.clockTimePos = 16;
        z.clockOptions = 14;
        z.clockMultiLine = 0;
        // zoneType was set to ZoneText just above, so this yields 0 here.
        z.clockYearFormat = z.zoneType != ZoneText ? 1 : 0;
        // zoneBackColour and the clock positions keep their values.
    }
}

void setNewProjectDefaults(ProjectDocument& doc)
{
    const HardwareSettings& hw = doc.hw;
    ScreenRecord& s = doc.screen;
    doc.projectFilePath = doc.projectDir + doc.projectFileName;
    s.projectPath = doc.projectFilePath;
    s.screenName = QStringLiteral("显示屏-1");

    // Assigning through the base reference copies only the ScreenHardware part of the hardware
    // settings; the rest of the screen record is set below.
    static_cast<ScreenHardware&>(s) = hw;
    // A new screen is reached the way the line is set now.
    const std::optional<LinkAddress> line = parseLinkAddress(doc.serial.portName);
    if (line && line->isNetwork()) {
        s.linkType = 1;
        s.networkHost = line->host;
        s.networkPort = line->port;
        s.networkProtocol = line->protocolName();
    } else {
        s.serialPort = doc.serial.portName;
    }
    s.baudRate = speedFromBaudRate(doc.serial.baudRate);

    // These storage and program-count values match the defaults the project file uses for absent
    // keys.
    s.storageSize = 409600;
    s.storageUsed = 0;
    s.programCount = 0;
    s.maxPrograms = 16;

    // Every slot up to kMaxPrograms is reset, not only counted ones, so a program added later
    // starts from these defaults while programCount stays 0.
    for (int n = 1; n <= kMaxPrograms; ++n)
        initProgram(s.program(n), n, hw);
}

void copyScreenToHardwareSettings(ProjectDocument& doc)
{
    HardwareSettings& hw = doc.hw;
    // The account and the unit-board interface are not the shown screen's:
    // they come from the project file and the hardware dialog.
    const QString userName = hw.userName;
    // The three values are read before the base assignment below overwrites them, then put back
    // after it.
    const QString password = hw.password;
    const int unitBoardType = hw.unitBoardType;
    static_cast<ScreenHardware&>(hw) = doc.screen;
    hw.userName = userName;
    hw.password = password;
    hw.unitBoardType = unitBoardType;
}

} // namespace dotsign
