/*
 * Builds the SignContent a virtual sign plays from a card's stored memory. signContentFromCard
 * only passes the card's memory and class on to signContentFromMemory. That function starts from
 * the fallback screen size and colours, which a non-empty settings frame may override. It then
 * rebuilds each program's data by joining its block payloads in arrival order, and copies the
 * clock, power, pause and border states, using defaults for any state that was never set.
 */
#include "sim/cardcontent.h"

#include "protocol/frames.h"
#include "sim/virtualcard.h"

namespace dotsign {

SignContent signContentFromCard(const VirtualCard& card, int fallbackWidth, int fallbackHeight,
                                int fallbackColours)
{
    return signContentFromMemory(card.memory(), card.options().cardClass, fallbackWidth, fallbackHeight,
                                 fallbackColours);
}

SignContent signContentFromMemory(const CardMemory& memory, char cardClass, int fallbackWidth,
                                  int fallbackHeight, int fallbackColours)
{
    SignContent content;
    content.screenWidth = fallbackWidth;
    content.screenHeight = fallbackHeight;
    content.colours = fallbackColours;
    content.cardClass = cardClass;
    // A card that never got a settings frame keeps the fallback size and colours.
    if (!memory.settings.isEmpty())
        applyScreenSettingsFrame(content, memory.settings);
    for (const auto& [number, upload] : memory.programs) {
        StoredProgram program;
        program.index = upload.index;
        // Numbers in blockOrder that have no stored payload are skipped, so data holds only
        // payloads that were actually received.
        for (int block : upload.blockOrder) {
            const auto it = upload.blocks.find(block);
            if (it != upload.blocks.end())
                program.data += it->second;
        }
        program.finalCount = upload.endCount;
        content.programs.append(program);
    }
    // The brightness and the power times are in the settings the card works
    // by, where the control frames wrote them.
    content.clockOffsetMs = memory.clockOffsetMs.value_or(0);
    // Without a power, pause or border frame, the sign counts as powered on, not paused and
    // without a border.
    content.powerOn = memory.power.value_or(1) != 0;
    content.paused = memory.pause.value_or(0) != 0;
    content.border = memory.border.value_or(false);
    return content;
}

} // namespace dotsign
