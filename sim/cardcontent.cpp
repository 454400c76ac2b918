#include "sim/cardcontent.h"

#include "protocol/frames.h"
#include "sim/virtualcard.h"

namespace dotsign {

SignContent signContentFromCard(const VirtualCard& card, int fallbackWidth, int fallbackHeight,
                                int fallbackColours)
{
    SignContent content;
    content.screenWidth = fallbackWidth;
    content.screenHeight = fallbackHeight;
    content.colours = fallbackColours;
    content.cardClass = card.options().cardClass;
    if (!card.settingsFrame().isEmpty())
        applyScreenSettingsFrame(content, card.settingsFrame());
    for (const auto& [number, upload] : card.programs()) {
        StoredProgram program;
        program.index = upload.index;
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
    content.clockOffsetMs = card.clockOffsetMs().value_or(0);
    content.powerOn = card.power().value_or(1) != 0;
    content.paused = card.pause().value_or(0) != 0;
    content.border = card.border().value_or(false);
    return content;
}

} // namespace dotsign
