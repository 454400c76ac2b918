#pragma once
// What the virtual card holds, as the virtual sign plays it.

#include "sim/signcontent.h"

namespace dotsign {

class VirtualCard;
struct CardMemory;

// The card's downloaded programs (index, blocks in the order they came, end
// count), the settings it works by and its clock. Without a settings frame
// the screen size and colours are taken from `fallbackWidth`/`Height`/
// `Colours` (the project that was sent).
SignContent signContentFromCard(const VirtualCard& card, int fallbackWidth, int fallbackHeight,
                                int fallbackColours);
// The same for a card memory read from its file: what a virtual card of
// class `cardClass` ('A', 'B' or 'C') with that memory plays.
SignContent signContentFromMemory(const CardMemory& memory, char cardClass, int fallbackWidth,
                                  int fallbackHeight, int fallbackColours);

// The port name that stands for the built-in virtual card in the port list.
// It is stored in projects as the port, so only captions show it translated
// (QCoreApplication::translate("VirtualSign", kVirtualSignPort)).
inline const char* const kVirtualSignPort = QT_TRANSLATE_NOOP("VirtualSign", "虚拟显示屏");
// Its English caption, which names it too wherever a link is typed.
inline const char* const kVirtualSignEnglishCaption = "Virtual sign";

} // namespace dotsign
