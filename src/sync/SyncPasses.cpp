// The sync pass and the transfers of the record.
#include "platform/services/Clock.h"
#include "platform/services/Log.h"
#include "plist/KeyedArchive.h"
#include "store/AtomicFile.h"
#include "store/DataDictionary.h"
#include "store/ReminderQueue.h"
#include "sync/QueueMerge.h"
#include "sync/Sha256.h"
#include "sync/iCloudController.h"

#include <cmath>
#include <ctime>
#include <exception>
#include <memory>

namespace cloudsync {

namespace {

// Ours, beside the account keys of the record: the local change date that the last sync carried, and
// the identities the queue held then (to tell a reminder made here from one deleted elsewhere).
constexpr const char* kSyncedChange = "dataModificationDateLastSynced";
constexpr const char* kSyncedUUIDs = "syncedReminderUUIDs";
// The store's version of a record found damaged here: the next pass saves this machine's queue over it.
constexpr const char* kDamagedVersion = "damagedRecordVersion";

std::string dateText(plist::Date date) {
    const std::time_t t = static_cast<std::time_t>(std::floor(date.secondsSince2001)) + 978307200;
    std::tm tm{};
    gmtime_r(&t, &tm);
    char text[32];
    std::strftime(text, sizeof text, "%Y-%m-%d %H.%M.%S", &tm);
    return text;
}

plist::Array uuidsOf(const plist::Value& root) {
    plist::Array out;
    if (!root.isDictionary())
        return out;
    const plist::Value* uuids = root.asDictionary().find("reminderUUID");
    if (uuids && uuids->isArray())
        for (const plist::Value& u : uuids->asArray())
            if (u.isString())
                out.push_back(u);
    return out;
}

std::optional<plist::Value> checkedDictionary(const plist::Data& asset, std::string& problem) {
    try {
        plist::Value root = plist::keyedUnarchive(asset);
        if (auto p = store::findDataDictionaryProblem(root)) {
            problem = *p;
            return std::nullopt;
        }
        return root;
    } catch (const std::exception& e) {
        problem = e.what();
        return std::nullopt;
    }
}

} // namespace

bool iCloudController::changedSinceSync() {
    auto synced = accountObjectForKey(kSyncedChange);
    const plist::Date syncedDate = synced && synced->isDate() ? synced->asDate() : store::kDistantPast;
    return dataModificationDate() != syncedDate;
}

void iCloudController::markSynced(const CloudRecord& record, plist::Date uploadedChange,
                                  const plist::Data* asset) {
    setAccountObject(plist::Value(record.ourModificationDate), "ourModificationDateLastSynced");
    setAccountObject(plist::Value(uploadedChange), kSyncedChange);
    if (asset) {
        std::string ignored;
        if (auto root = checkedDictionary(*asset, ignored))
            setAccountObject(plist::Value(uuidsOf(*root)), kSyncedUUIDs);
    }
    synchronizeAccount();
}

std::optional<std::filesystem::path> iCloudController::keep(const plist::Data& bytes, const std::string& what,
                                                            const std::string& extension) {
    const std::string stem = what + " " + dateText(s_.clock.now());
    std::filesystem::path path = config_.keptFolder / (stem + "." + extension);
    std::error_code ec;
    for (int n = 2; std::filesystem::exists(path, ec) && n < 1000; ++n)
        path = config_.keptFolder / (stem + " " + std::to_string(n) + "." + extension);
    const store::IoResult written = store::writeFileAtomically(path, bytes, 0600);
    if (!written.ok) {
        s_.log.line("Could not keep a copy: " + written.error);
        return std::nullopt;
    }
    return path;
}

void iCloudController::doSync() {
    ++passes_;
    if (passes_ % 60 == 0)
        s_.log.line("doSync is running on MAIN THREAD");
    CloudStore* store = s_.stores.store();
    if (!canUseiCloud() || !store) {
        s_.log.line("iCloud is OFF");
        changeStateTo("none");
        setStatusText("Not Connected");
        if (restoreLocal_) {
            restoreLocal_ = false;
            restoreLocal();
        }
    } else if (!isSyncing_) {
        setSyncing(true);
        auto exists = accountObjectForKey("databaseExists");
        if (!exists || !exists->isNumber() || !exists->asBool()) {
            putInitialData();
        } else {
            std::weak_ptr<bool> alive = alive_;
            store->query([this, alive](CloudAnswer answer) {
                if (!alive.expired())
                    queryAnswered(std::move(answer));
            });
        }
    }
    launchSyncTimer(3.0);
}

void iCloudController::queryAnswered(CloudAnswer answer) {
    if (!answer.error) {
        auto damaged = accountObjectForKey(kDamagedVersion);
        if (damaged && damaged->isString()) {
            if (damaged->asString() == answer.record.version) {
                if (damagedWaits_ > 0) {
                    --damagedWaits_;
                    setSyncing(false);
                    return;
                }
                mergeConflictCopies(answer.conflicts);
                putData(std::move(answer.record));
                return;
            }
            setAccountObject(std::nullopt, kDamagedVersion); // written over meanwhile: read as any other
            synchronizeAccount();
        }
        if (answer.damage && !answer.newerFormat) {
            setData(std::move(answer.record)); // kept aside, said so, then written over
            return;
        }
    }
    if (answer.error || answer.damage) {
        if (answer.error && answer.error->code == kUnknownItem)
            setAccountObject(plist::Value(false),
                             "databaseExists"); // removed meanwhile: the next pass makes it
        changeStateTo(answer.error ? "red" : "red_download");
        setSyncing(false);
        setStatusText("Query Failed: " + (answer.error ? errorString(*answer.error) : *answer.damage));
        return;
    }
    mergeConflictCopies(answer.conflicts);
    const CloudRecord& record = answer.record;
    auto synced = accountObjectForKey("ourModificationDateLastSynced");
    const plist::Date S = synced && synced->isDate() ? synced->asDate() : store::kDistantPast;
    // Our own save whose answer never arrived (the connection broke after the server took it, or while
    // it was taking it): it counts only once the whole record is read back and found to be ours.
    const plist::Date R = record.ourModificationDate;
    if (R != S && lastUpload_ && record.deviceId == deviceId_ && R == lastUpload_->change) {
        CloudStore* store = storeOrStop();
        if (!store)
            return;
        std::weak_ptr<bool> alive = alive_;
        store->fetch([this, alive, header = record](CloudAnswer whole) {
            if (!alive.expired())
                ownSaveChecked(header, std::move(whole));
        });
        return;
    }
    compare(record);
}

void iCloudController::ownSaveChecked(const CloudRecord& header, CloudAnswer whole) {
    if (whole.error) {
        changeStateTo("red");
        setSyncing(false);
        setStatusText("Query Failed: " + errorString(*whole.error));
        return;
    }
    const bool ours = !whole.damage && lastUpload_ && whole.record.deviceId == deviceId_ &&
                      whole.record.ourModificationDate == header.ourModificationDate &&
                      sha256(whole.record.asset) == lastUpload_->digest;
    if (ours) {
        setAccountObject(plist::Value(lastUpload_->uuids), kSyncedUUIDs);
        markSynced(whole.record, whole.record.ourModificationDate, nullptr);
        lastUpload_.reset();
        compare(whole.record);
        return;
    }
    if (!whole.damage) { // another machine's record after all
        compare(whole.record);
        return;
    }
    // What the server kept of our save is not whole: a failed save, made again at the next pass over
    // what is there. The reminders it held are all still here.
    s_.log.line("putData : Save failed : the record on the server is not whole (" + *whole.damage + ")");
    if (lastUpload_)
        lastUpload_->leftCut = true;
    damagedWaits_ = 0;
    setAccountObject(plist::Value(whole.record.version), kDamagedVersion);
    synchronizeAccount();
    changeStateTo("red_upload");
    setStatusText("Upload Failed: " + *whole.damage);
    setSyncing(false);
}

void iCloudController::compare(const CloudRecord& record) {
    const plist::Date R = record.ourModificationDate;
    auto synced = accountObjectForKey("ourModificationDateLastSynced");
    const plist::Date S = synced && synced->isDate() ? synced->asDate() : store::kDistantPast;
    const bool cloudChanged = R != S;
    const bool localChanged = changedSinceSync() || !resolvedConflicts_.empty();
    if (cloudChanged && localChanged) {
        changeStateTo("red");
        setStatusText("Dorvane has not yet synced with " + s_.stores.storeName() +
                      ". Please wait before saving any changes.");
        later(1.0, [this, record] { setData(record); });
        if (!mergeTimer_)
            later(1.0, [this] {
                s_.log.line("A get-set conflict occurred: Dorvane has not yet synced with " +
                            s_.stores.storeName() + ". Getting data from the server.");
            });
    } else if (localChanged) {
        putData(record);
    } else if (cloudChanged) {
        setData(record);
    } else {
        changeStateTo("green");
        setSyncing(false);
        setStatusText(connectedText());
    }
}

void iCloudController::mergeConflictCopies(const std::vector<ConflictCopy>& copies) {
    for (const ConflictCopy& copy : copies) {
        if (std::find(resolvedConflicts_.begin(), resolvedConflicts_.end(), copy.name) !=
            resolvedConflicts_.end())
            continue;
        std::string problem;
        if (auto root = checkedDictionary(copy.asset, problem)) {
            s_.log.line("Merging the conflict copy " + copy.name);
            if (delegate_)
                delegate_->mergeDataWithDataDictionary(*root);
        } else if (auto kept = keep(copy.asset, "Unreadable conflict copy", "dorvane")) {
            s_.log.line("The conflict copy " + copy.name + " cannot be read (" + problem + "); kept as " +
                        kept->string());
        } else {
            continue; // not kept: left where it is
        }
        resolvedConflicts_.push_back(copy.name);
    }
}

CloudStore* iCloudController::storeOrStop() {
    CloudStore* store = s_.stores.store();
    if (!store) { // chosen away during the pass
        changeStateTo("red");
        setSyncing(false);
    }
    return store;
}

void iCloudController::putInitialData() {
    s_.log.line("iCloudController: putInitialData");
    CloudStore* store = storeOrStop();
    if (!store)
        return;
    std::weak_ptr<bool> alive = alive_;
    store->query([this, alive, store](CloudAnswer found) {
        if (alive.expired())
            return;
        if (!found.error) {
            s_.log.line("putInitialData : Found database");
            s_.log.line("ourModificationDate = " + dateText(found.record.ourModificationDate));
            setAccountObject(plist::Value(true), "databaseExists");
            synchronizeAccount();
            changeStateTo("green");
            setStatusText(connectedText());
            setSyncing(false);
            return;
        }
        if (found.error->code != kUnknownItem) {
            changeStateTo("red");
            setSyncing(false);
            s_.log.line("putInitialData : Upload failed : " + found.error->description);
            setStatusText("Upload Failed: " + found.error->description);
            return;
        }
        changeStateTo("yellow_upload");
        setStatusText("Creating database");
        s_.log.line("There no data record, putting initial data... " + found.error->description);
        auto data = dataDictionaryDataFromData();
        if (!data) {
            changeStateTo("red");
            setSyncing(false);
            s_.log.line("putInitialData : Asset file could not be written");
            setStatusText("Upload Failed: asset could not be written");
            return;
        }
        CloudRecord record;
        record.ourModificationDate = s_.clock.now();
        record.deviceId = deviceId_;
        record.asset = std::move(*data);
        const plist::Date change = dataModificationDate();
        auto asset = std::make_shared<plist::Data>(record.asset);
        store->save(std::move(record), true, {}, [this, alive, change, asset](CloudAnswer saved) {
            if (alive.expired())
                return;
            if (saved.error) {
                s_.log.line("putInitialData : Save failed : " + saved.error->description);
                changeStateTo("red_upload");
                setStatusText("Database creation failed: " + errorString(*saved.error));
            } else {
                s_.log.line("putInitialData : Save successful");
                setAccountObject(plist::Value(true), "databaseExists");
                markSynced(saved.record, change, asset.get());
                changeStateTo("green");
                setStatusText("Database creation successful");
            }
            setSyncing(false);
        });
    });
}

void iCloudController::putData(CloudRecord record) {
    s_.log.line("iCloudController: putData");
    changeStateTo(mergeTimer_ ? "yellow_merge" : "yellow_upload");
    setStatusText(mergeTimer_ ? "Merging" : "Uploading");
    CloudStore* store = storeOrStop();
    if (!store)
        return;
    auto data = dataDictionaryDataFromData();
    if (!data) {
        changeStateTo("red");
        setSyncing(false);
        s_.log.line("putData : Asset file could not be written");
        setStatusText("Upload Failed: asset could not be written");
        return;
    }
    const plist::Date change = dataModificationDate();
    record.asset = std::move(*data);
    record.ourModificationDate = change;
    record.deviceId = deviceId_;
    auto asset = std::make_shared<plist::Data>(record.asset);
    lastUpload_ = LastUpload{change, {}, sha256(*asset), lastUpload_ && lastUpload_->leftCut};
    for (const std::string& u : reminderUUIDs(plist::keyedUnarchive(*asset)))
        lastUpload_->uuids.push_back(u);
    std::vector<std::string> resolved = resolvedConflicts_;
    std::weak_ptr<bool> alive = alive_;
    store->save(std::move(record), false, resolved,
                [this, alive, change, asset, resolved](CloudAnswer saved) {
                    if (alive.expired())
                        return;
                    if (saved.error) {
                        s_.log.line("putData : Save failed : " + saved.error->description);
                        changeStateTo("red_upload");
                        setStatusText("Upload Failed: " + errorString(*saved.error));
                    } else {
                        s_.log.line("putData : Save successful");
                        std::erase_if(resolvedConflicts_, [&](const std::string& name) {
                            return std::find(resolved.begin(), resolved.end(), name) != resolved.end();
                        });
                        markSynced(saved.record, change, asset.get());
                        lastUpload_.reset();
                        if (accountObjectForKey(kDamagedVersion)) {
                            setAccountObject(std::nullopt, kDamagedVersion);
                            synchronizeAccount();
                        }
                        changeStateTo("green");
                        setStatusText("Upload Successful");
                    }
                    setSyncing(false);
                });
}

void iCloudController::setData(CloudRecord record) {
    s_.log.line("iCloudController: setData");
    changeStateTo("yellow_download");
    setStatusText("Downloading");
    CloudStore* store = storeOrStop();
    if (!store)
        return;
    (void)record;
    std::weak_ptr<bool> alive = alive_;
    store->fetch([this, alive](CloudAnswer answer) {
        if (!alive.expired())
            later(1.0, [this, answer = std::move(answer)]() mutable { delayedSetData(std::move(answer)); });
    });
}

void iCloudController::delayedSetData(CloudAnswer answer) {
    if (answer.error) {
        if (answer.error->code == kUnknownItem)
            setAccountObject(plist::Value(false), "databaseExists");
        changeStateTo("red_download");
        setStatusText("Download Failed: " + errorString(*answer.error));
        setSyncing(false);
        return;
    }
    std::string problem = answer.damage.value_or("");
    std::optional<plist::Value> root;
    if (!answer.damage)
        root = checkedDictionary(answer.record.asset, problem);
    if (!root) {
        // Replaces nothing; kept aside so that nothing of the other machine's is lost either.
        const plist::Data& bytes = answer.damage ? answer.damagedBytes : answer.record.asset;
        auto kept = keep(bytes, "Unreadable download", answer.damage ? "dorvanesync" : "dorvane");
        s_.log.line("The downloaded record cannot be read: " + problem);
        // A damaged record (not a newer Dorvane's) would hold both machines apart: this queue is saved over
        // it at the next pass, unless a good record is written first. What the damaged one held is not
        // known, so every reminder here counts as new to the cloud: a merge then loses none of them.
        const bool writeOver = !answer.newerFormat;
        if (delegate_)
            delegate_->tellUser("The reminders downloaded from " + s_.stores.storeName() + " cannot be read.",
                                "Your reminders on this computer were left as they were (" + problem + ")." +
                                    (kept ? " The download was kept as " + kept->string() + "." : "") +
                                    (writeOver ? " They will be saved to " + s_.stores.storeName() +
                                                     " in its place."
                                               : ""));
        // Not downloaded again until it changes. A record written over it may carry the same date (our
        // own save made again): that one is still new here, so the date of a damaged one is not taken.
        if (answer.record.generation != 0 && !writeOver)
            setAccountObject(plist::Value(answer.record.ourModificationDate),
                             "ourModificationDateLastSynced");
        if (writeOver) {
            setAccountObject(plist::Value(answer.record.version), kDamagedVersion);
            setAccountObject(plist::Value(plist::Array()), kSyncedUUIDs);
            // Cut while another machine saved it: that one still holds what the record lost, and finds
            // out at its next passes. It is given the time to mend it first, and this queue is merged.
            damagedWaits_ = !answer.record.deviceId.empty() && answer.record.deviceId != deviceId_ ? 3 : 0;
            setDataModificationDate();
        }
        synchronizeAccount();
        changeStateTo("red_download");
        setStatusText("Download Failed: " + problem);
        setSyncing(false);
        return;
    }
    // A local change that the cloud copy would replace is kept in a reminder file first, and the changes
    // made here since the last sync (new reminders, deletions) are carried into the downloaded set.
    const bool localChanged = changedSinceSync();
    std::optional<plist::Dictionary> combined;
    bool combinedDiffers = false;
    if (localChanged && delegate_) {
        if (auto local = delegate_->getDataDictionary()) {
            std::vector<std::string> base;
            if (auto previously = accountObjectForKey(kSyncedUUIDs);
                previously && previously->isArray() && !(lastUpload_ && lastUpload_->leftCut))
                for (const plist::Value& u : previously->asArray())
                    if (u.isString())
                        base.push_back(u.asString());
            combined = combineChanges(root->asDictionary(), *local, base, combinedDiffers);
            if (auto kept = keep(plist::keyedArchive(plist::Value(*local)),
                                 "Reminders kept before a download", "dorvane"))
                delegate_->tellUser(
                    "Reminders changed on this computer and elsewhere at the same time.",
                    "The copy from " + s_.stores.storeName() +
                        " is now shown, with the reminders made and deleted here since the "
                        "last sync. The reminders as they were on this computer are kept in " +
                        kept->string() + "; Open Reminders reads them back.");
        }
    }
    if (combined) {
        s_.log.line("iCloudController: setDataFromDataDictionaryData");
        delegate_->setDataWithDataDictionary(plist::Value(*combined));
    } else {
        setDataFromDataDictionaryData(&answer.record.asset);
    }
    saveDataToiCloudUserAccount();
    markSynced(answer.record, dataModificationDate(), &answer.record.asset);
    lastUpload_.reset(); // whatever our last save carried is in this set now
    if (combinedDiffers)
        setDataModificationDate(); // the next pass uploads the combined set
    changeStateTo("green");
    setStatusText("Download Successful");
    setSyncing(false);
}

} // namespace cloudsync
