#pragma once
// The senders' former names, for the window code that has not moved to the
// names in senders.h yet. Nothing new calls these.

namespace dotsign {

inline Status SendPAUSE(Exchange& ex, int state)
{
    return SendPause(ex, state);
}

inline Status Sendlsbk(Exchange& ex, uint8_t mode)
{
    return SendFlowingBorder(ex, mode);
}

inline Status SendDispScreenSet(Exchange& ex)
{
    return SendScreenSettings(ex);
}

} // namespace dotsign
