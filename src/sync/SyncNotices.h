#pragma once

namespace cloudsync {

// What the application controller tells the sync controller.
class SyncNotices {
public:
    virtual ~SyncNotices() = default;

    // The local data changed now; the next pass uploads it.
    virtual void setDataModificationDate() = 0;
    // At launch: invite the user to use the cloud store when this looks like a first launch with it on.
    virtual void askUseiCloudIfFirstLaunchWithiCloudOn() = 0;
};

// Until sync exists.
class NullSyncNotices : public SyncNotices {
public:
    void setDataModificationDate() override {}
    void askUseiCloudIfFirstLaunchWithiCloudOn() override {}
};

} // namespace cloudsync
