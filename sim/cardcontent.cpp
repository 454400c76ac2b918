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
    // The card keeps the bodies of the brightness and clock frames.
    const auto bodyByte = [](const QByteArray& body, int frameOffset) {
        return static_cast<uint8_t>(body.at(frameOffset - taggedframe::kBody));
    };
    const QByteArray& light = card.brightness();
    if (light.size() >= taggedframe::closeTagAt(kLightLength) - taggedframe::kBody) {
        using namespace lightframe;
        content.brightness = BrightnessSchedule{bodyByte(light, kDayFrom),   bodyByte(light, kDayFrom + 1),
                                                bodyByte(light, kNightFrom), bodyByte(light, kNightFrom + 1),
                                                bodyByte(light, kDayLevel),  bodyByte(light, kNightLevel)};
    }
    const QByteArray& clock = card.clock();
    if (clock.size() >= taggedframe::closeTagAt(kTimerLength) - taggedframe::kBody) {
        using namespace timerframe;
        content.powerTimer = PowerTimer{bodyByte(clock, kPowerOn), bodyByte(clock, kPowerOn + 1),
                                        bodyByte(clock, kPowerOff), bodyByte(clock, kPowerOff + 1)};
    }
    content.powerOn = card.power().value_or(1) != 0;
    content.paused = card.pause().value_or(0) != 0;
    content.border = card.border().value_or(false);
    return content;
}

} // namespace dotsign
