#pragma once

#include <string>

namespace services {

// Who the user is, as the desktop keeps it.
class UserIdentity {
public:
    enum class Status {
        found,        // address holds the user's own address
        noCard,       // nothing on this desktop names the user
        noAddress,    // the user's card is there but holds no email address
        inaccessible, // the place it is kept could not be read
    };
    struct OwnAddress {
        Status status = Status::noCard;
        std::string address;
        std::string source; // where it was found ("the EMAIL variable", "your git configuration", ...)
    };

    virtual ~UserIdentity() = default;

    // The user's full name, or the login name when none is recorded.
    virtual std::string fullUserName() const = 0;
    // The user's own email address from the first place that has one.
    virtual OwnAddress ownEmailAddress() const = 0;
};

} // namespace services
