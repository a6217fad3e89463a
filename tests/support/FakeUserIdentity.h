/*
 * Answers the user's name and own address from two public fields, which a test may change between
 * calls.
 */
#pragma once

#include "platform/services/UserIdentity.h"

namespace testing_support {

class FakeUserIdentity : public services::UserIdentity {
public:
    std::string fullUserName() const override { return name; }
    OwnAddress ownEmailAddress() const override { return own; }

    std::string name = "Ada Lovelace";
    OwnAddress own;
};

} // namespace testing_support
