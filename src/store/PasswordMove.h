#pragma once

#include "platform/services/CredentialStore.h"
#include "platform/services/Log.h"
#include "platform/services/PreferencesStore.h"

#include <functional>

namespace store {

// Moves an SMTP password left in the settings by older versions ("passwordAD") into the credential
// store. Only once the store has accepted it is the key removed and the settings flushed, so a refusal
// keeps it where it was for the next start. done(moved) reports the outcome (false when there was
// nothing to move). The stores must outlive the credential store's answer.
void moveStoredPassword(services::PreferencesStore& preferences, services::CredentialStore& credentials,
                        services::Log& log, std::function<void(bool moved)> done = {});

} // namespace store
