#pragma once
// The editing session the windows keep beside the document: where the
// operator is in the tree, whether there are unsaved edits, and what the
// status bar shows. Nothing below the windows reads or writes it.

#include "project/records.h"

#include <QString>
#include <array>

namespace dotsign {

// Status bar panels 0..9; the main window shows them.
enum StatusPanel {
    PanelScreenSize = 0,
    PanelColourType = 1,
    PanelUnitBoard = 2,
    PanelLinkType = 3,
    PanelPort = 4,
    PanelBaud = 5,
    PanelZoneFile = 6,
    PanelUser = 9,
    kStatusPanels = 10
};

using StatusPanelTexts = std::array<QString, kStatusPanels>;

struct EditingSession
{
    int currentScreen = 0;
    int currentProgram = 1;
    int currentZone = 1;
    int programTotal = 0; // the programs the tree shows
    int currentTemplate = 1;
    // Unsaved edits when greater than 0: the text editor marks 100, the clock
    // editor 200, the document editor 1; the toolbar's save clears it.
    int modifiedFlag = 0;
    StatusPanelTexts statusPanels;
};

// Unit-board caption of status panel 2, or an empty string for an unknown value.
QString unitBoardCaption(int unitBoardType);
// Colour-type caption of status panel 1, or an empty string for an unknown value.
QString colourTypeCaption(int colourType);
// Link-type caption of status panel 3, or an empty string for an unknown value.
QString linkTypeCaption(int linkType);

// The status panels showScreenStatus fills, as flags to combine.
enum ScreenStatusPanels : unsigned {
    ShowScreenSize = 1u << PanelScreenSize,
    ShowColourType = 1u << PanelColourType,
    ShowUnitBoard = 1u << PanelUnitBoard,
    ShowLinkType = 1u << PanelLinkType,
    ShowPort = 1u << PanelPort,
    ShowBaud = 1u << PanelBaud,
    ShowUser = 1u << PanelUser,
};

// Fills the chosen status panels from the screen: "显示屏大小:" with
// height*width, the colour-type, unit-board and link-type captions (an
// unknown code leaves its panel as it was), the port, the speed, and
// "注册用户:" with the user name.
void showScreenStatus(StatusPanelTexts& text, const ScreenRecord& screen, unsigned panels);

} // namespace dotsign
