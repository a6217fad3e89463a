/*
 * A network whose state a test sets, and which counts the diagnoses asked for and answers with
 * hasSettings.
 */
#pragma once

#include "platform/services/Network.h"

namespace testing_support {

class FakeNetwork : public services::Network {
public:
    State state() const override { return current; }
    bool startDiagnosis() override {
        ++diagnoses;
        return hasSettings;
    }

    State current = State::online;
    bool hasSettings = true;
    int diagnoses = 0;
};

} // namespace testing_support
