#pragma once
// The colours of the LEDs in every picture DotSign draws: the rendered zones,
// the clock sample, the previews and the colour buttons of the editing panels.
// A zone stores its colours as codes: 1 red, 2 green, 3 yellow, and for a
// clock's background also 4 black.

#include <QColor>

namespace dotsign {

inline constexpr QColor kLedRed(255, 0, 0);
inline constexpr QColor kLedGreen(0, 128, 0);
inline constexpr QColor kLedYellow(255, 255, 0);
inline constexpr QColor kLedOff(0, 0, 0);

// A zone's text colour: 2 green, 3 yellow, anything else red.
inline QColor ledTextColour(int zoneColour)
{
    switch (zoneColour) {
    case 2:
        return kLedGreen;
    case 3:
        return kLedYellow;
    default:
        return kLedRed;
    }
}

// A clock zone's background: 1 red, 2 green, 3 yellow, anything else black.
inline QColor ledBackColour(int zoneBackColour)
{
    switch (zoneBackColour) {
    case 1:
        return kLedRed;
    case 2:
        return kLedGreen;
    case 3:
        return kLedYellow;
    default:
        return kLedOff;
    }
}

} // namespace dotsign
