#pragma once

// For tests that link the store: a queue's owner that shows nothing and saves nothing.
#include "store/QueueHost.h"

namespace testing_support {

struct QuietQueueHost : store::QueueHost {
    void hideAllAlerts() override {}
    void showAllAlerts() override {}
    void bringToFront() override {}
    void saveDefaults() override {}
    void setDataModificationDate() override {}
};

} // namespace testing_support
