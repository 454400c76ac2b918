#pragma once
// The card's 33-byte settings reply read into the screen record.

#include "project/projectdocument.h"

#include <QByteArray>
#include <cstdint>

namespace dotsign {

// Writes the fields of a 33-byte settings reply into the screen record; a
// shorter reply changes nothing.
void applySettingsReply(ScreenRecord& screen, const QByteArray& reply);

// The card class a settings reply reports at byte 7.
QString cardModelFromReply(uint8_t classByte);

} // namespace dotsign
