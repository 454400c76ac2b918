#pragma once
// The journal as a subscriber of the service's events: one line per send,
// skipped sign, page edit and note, with the fields journal.h lists.

namespace dotsign {

class Journal;
class ServiceEvents;

// Writes the events of `events` to `journal` for as long as both live;
// `journal` must outlive `events`.
void subscribeJournal(ServiceEvents& events, Journal& journal);

} // namespace dotsign
