#pragma once

#include "platform/services/UserIdentity.h"

namespace platform {

// The user's name from the password database, and their own address from the first place on this
// desktop that keeps one: KDE's email defaults, the EMAIL variable, the user's git configuration.
class UserIdentityQt : public services::UserIdentity {
public:
    std::string fullUserName() const override;
    OwnAddress ownEmailAddress() const override;
};

} // namespace platform
