#pragma once

#include "store/QueueHost.h"

#include <cstdint>

namespace store {

// Asks the user and removes the entry on "Yes". The entry is found again by its identity after the
// question, since the queue may have been sorted or changed while it was up. An index outside the
// queue asks nothing.
void removeReminder(StoreContext& ctx, std::int64_t index);

// Asks the user and removes every entry on "Yes"; an empty queue is still asked about and saved.
void clearQueue(StoreContext& ctx);

} // namespace store
