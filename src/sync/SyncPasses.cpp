// The sync pass and the transfers of the record.
#include "i18n/Translate.h"
#include "platform/services/Clock.h"
#include "platform/services/Log.h"
#include "plist/KeyedArchive.h"
#include "store/AtomicFile.h"
#include "store/DataDictionary.h"
#include "store/ReminderQueue.h"
#include "sync/QueueMerge.h"
#include "sync/Sha256.h"
#include "sync/SyncController.h"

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
// The record's own place in its line of saves at the last sync, and who wrote it: a record put back from
// an older copy has a lower generation, whatever its date says.
constexpr const char* kSyncedGeneration = "generationLastSynced";
constexpr const char* kSyncedDevice = "deviceLastSynced";
// The identities synced before our last upload: the common ground when a sync tool kept another
// computer's save of the same generation in place of ours.
constexpr const char* kBaseUUIDs = "syncedReminderUUIDsBefore";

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

bool SyncController::changedSinceSync() {
    auto synced = accountObjectForKey(kSyncedChange);
    const plist::Date syncedDate = synced && synced->isDate() ? synced->asDate() : store::kDistantPast;
    return dataModificationDate() != syncedDate;
}

void SyncController::markSynced(const CloudRecord& record, plist::Date uploadedChange,
                                const plist::Data* asset) {
    setAccountObject(plist::Value(record.ourModificationDate), "ourModificationDateLastSynced");
    setAccountObject(plist::Value(uploadedChange), kSyncedChange);
    setAccountObject(plist::Value(static_cast<std::int64_t>(record.generation)), kSyncedGeneration);
    setAccountObject(plist::Value(record.deviceId), kSyncedDevice);
    if (asset) {
        std::string ignored;
        if (auto root = checkedDictionary(*asset, ignored)) {
            auto before = accountObjectForKey(kSyncedUUIDs);
            setAccountObject(before && record.deviceId == deviceId_ ? *before : plist::Value(uuidsOf(*root)),
                             kBaseUUIDs);
            setAccountObject(plist::Value(uuidsOf(*root)), kSyncedUUIDs);
        }
    }
    synchronizeAccount();
}

std::optional<std::filesystem::path> SyncController::keep(const plist::Data& bytes, const std::string& what,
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

std::string SyncController::reasonOf(const CloudError& error) const {
    // The numbered text, and the store's own words when they say more: "Query Failed" alone helps nobody.
    std::string text = errorString(error);
    if (error.description.empty() || error.description == text)
        return text;
    return text + " (" + error.description + ")";
}

// The store's own words stay as the store gave them.
std::string SyncController::shownReasonOf(const CloudError& error) const {
    const std::string english = errorString(error);
    std::string text = shownErrorString(error);
    if (error.description.empty() || error.description == english)
        return text;
    // TRANSLATORS: %1 is why syncing failed; %2 the sync store's own words (English)
    return i18n::fill(i18n::tr("%1 (%2)"), {text, error.description});
}

void SyncController::storeUnavailable(const CloudError& error, const char* state) {
    changeStateTo(state);
    setSyncing(false);
    const bool unavailable = error.code == kStoreUnavailable;
    std::string text = unavailable
                           // TRANSLATORS: the Sync tab's state; %1 is why the store cannot be reached
                           ? i18n::fill(i18n::tr("Unavailable: %1"), {shownReasonOf(error)})
                           // TRANSLATORS: the Sync tab's state; %1 is why reading the store failed
                           : i18n::fill(i18n::tr("Query Failed: %1"), {shownReasonOf(error)});
    if (text != statusText_) // once as it goes away, not at every pass while it stays away
        s_.log.line((unavailable ? "Unavailable: " : "Query Failed: ") + reasonOf(error));
    setStatusText(std::move(text));
}

void SyncController::doSync() {
    ++passes_;
    if (passes_ % 60 == 0)
        s_.log.line("doSync is running on MAIN THREAD");
    if (!canUseiCloud()) {
        // Logged as the state changes, not at every pass; and no further pass until sync is used again.
        if (!offLogged_)
            s_.log.line("iCloud is OFF");
        offLogged_ = true;
        changeStateTo("none");
        setStatusText(i18n::tr("Not Connected"));
        if (restoreLocal_) {
            restoreLocal_ = false;
            restoreLocal();
        }
        return;
    }
    offLogged_ = false;
    CloudStore* store = s_.stores.store();
    if (!store) { // its password is still being read
        changeStateTo("none");
        setStatusText(i18n::tr("Not Connected"));
    } else if (!isSyncing_) {
        setSyncing(true);
        auto exists = accountObjectForKey("databaseExists");
        if (!exists || !exists->isNumber() || !exists->asBool()) {
            putInitialData();
        } else {
            store->query(owner_.guard([this](CloudAnswer answer) { queryAnswered(std::move(answer)); }));
        }
    }
    launchSyncTimer(3.0);
}

void SyncController::queryAnswered(CloudAnswer answer) {
    if (answer.error && answer.error->code == kStoreUnavailable) {
        storeUnavailable(*answer.error, "red");
        return;
    }
    if (!answer.error) {
        auto damaged = accountObjectForKey(kDamagedVersion);
        if (damaged && damaged->isString()) {
            if (damaged->asString() == answer.record.version) {
                if (damagedWaits_ > 0) {
                    --damagedWaits_;
                    setSyncing(false);
                    return;
                }
                noteConflictCopies(answer.conflicts);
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
        setStatusText(i18n::fill(i18n::tr("Query Failed: %1"),
                                 {answer.error ? shownReasonOf(*answer.error) : *answer.damage}));
        return;
    }
    noteConflictCopies(answer.conflicts);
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
        store->fetch(owner_.guard(
            [this, header = record](CloudAnswer whole) { ownSaveChecked(header, std::move(whole)); }));
        return;
    }
    compare(record);
}

void SyncController::ownSaveChecked(const CloudRecord& header, CloudAnswer whole) {
    if (whole.error) {
        changeStateTo("red");
        setSyncing(false);
        setStatusText(i18n::fill(i18n::tr("Query Failed: %1"), {shownReasonOf(*whole.error)}));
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
    // TRANSLATORS: the Sync tab's state; %1 is why it failed
    setStatusText(i18n::fill(i18n::tr("Upload Failed: %1"), {*whole.damage}));
    setSyncing(false);
}

SyncController::Age SyncController::ageOf(const CloudRecord& record) {
    auto synced = accountObjectForKey("ourModificationDateLastSynced");
    const plist::Date S = synced && synced->isDate() ? synced->asDate() : store::kDistantPast;
    const plist::Date R = record.ourModificationDate;
    if (S == store::kDistantPast)
        return R == S ? Age::same : Age::newer;
    auto generation = accountObjectForKey(kSyncedGeneration);
    auto device = accountObjectForKey(kSyncedDevice);
    if (!generation || !generation->isInteger() || generation->asInteger() <= 0 || record.generation == 0) {
        // Synced before generations were kept: the dates alone. One from the future is newer.
        if (R == S)
            return Age::same;
        return S.secondsSince2001 < R.secondsSince2001 ? Age::newer : Age::older;
    }
    const auto G = static_cast<std::uint64_t>(generation->asInteger());
    if (record.generation > G)
        return Age::newer; // whatever its date: the writer's clock may be behind ours
    if (record.generation < G)
        return Age::older;
    if (R == S && device && device->isString() && device->asString() == record.deviceId)
        return Age::same;
    // The same generation from another save: two computers wrote at once and a sync tool kept the other.
    return Age::concurrent;
}

void SyncController::compare(const CloudRecord& record) {
    const Age age = ageOf(record);
    const bool localChanged = changedSinceSync() || !resolvedConflicts_.empty();
    if (age == Age::older) {
        // An older copy put back (by hand, a backup, a sync tool): never read over a newer set. The last
        // synced set, with what changed here since, is saved over it so that no computer takes it later.
        if (ignoredOlder_ != record.version + "/" + record.deviceId) {
            ignoredOlder_ = record.version + "/" + record.deviceId;
            auto synced = accountObjectForKey("ourModificationDateLastSynced");
            s_.log.line("The record in " + s_.stores.storeName() + " (" +
                        dateText(record.ourModificationDate) + ", generation " +
                        std::to_string(record.generation) + ") is older than the one last synced (" +
                        (synced && synced->isDate() ? dateText(synced->asDate()) : std::string("?")) +
                        "); it is ignored and written over.");
        }
        if (localChanged) {
            putData(record);
        } else {
            auto synced = accountObjectForKey("ourModificationDateLastSynced");
            putDataAs(record, synced && synced->isDate() ? std::optional(synced->asDate()) : std::nullopt);
        }
        return;
    }
    const bool cloudChanged = age != Age::same;
    if (age == Age::concurrent) {
        s_.log.line("The record in " + s_.stores.storeName() +
                    " is another computer's save made at the same time as ours; both are combined.");
        combineNext_ = true;
        setData(record);
    } else if (cloudChanged && localChanged) {
        changeStateTo("red");
        setStatusText(i18n::fill(
            // TRANSLATORS: %1 is where reminders are synced ("the sync folder", a server's name)
            i18n::tr("Dorvane has not yet synced with %1. Please wait before saving any changes."),
            {shownStoreName()}));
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
        showPendingNotice();
    }
}

void SyncController::noteConflictCopies(const std::vector<ConflictCopy>& copies) {
    // A copy is never read as the record: what it holds came from a save that lost to the record, and
    // its writer still holds it (and combines it through the generations). Ours go at our next save.
    for (const ConflictCopy& copy : copies) {
        if (copy.deviceId == deviceId_) {
            if (std::find(resolvedConflicts_.begin(), resolvedConflicts_.end(), copy.name) ==
                resolvedConflicts_.end()) {
                s_.log.line("The conflict copy " + copy.name + " is one of ours; removed at the next save.");
                resolvedConflicts_.push_back(copy.name);
            }
        } else if (std::find(otherCopies_.begin(), otherCopies_.end(), copy.name) == otherCopies_.end()) {
            s_.log.line("The conflict copy " + copy.name + " is another computer's; it is left alone.");
            otherCopies_.push_back(copy.name);
        }
    }
}

CloudStore* SyncController::storeOrStop() {
    CloudStore* store = s_.stores.store();
    if (!store) { // chosen away during the pass
        changeStateTo("red");
        setSyncing(false);
    }
    return store;
}

void SyncController::putInitialData() {
    s_.log.line("iCloudController: putInitialData");
    CloudStore* store = storeOrStop();
    if (!store)
        return;
    store->query(owner_.guard([this, store](CloudAnswer found) {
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
        if (found.error->code == kStoreUnavailable) { // away: never a place to make a record in
            storeUnavailable(*found.error, "red");
            return;
        }
        auto synced = accountObjectForKey("ourModificationDateLastSynced");
        if (found.folderMissing && synced && synced->isDate() && synced->asDate() != store::kDistantPast) {
            // A record was there before: a folder gone with it was taken away, not emptied for us.
            storeUnavailable({kStoreUnavailable, "the folder that held the record on " +
                                                     s_.stores.storeName() + " is gone (" +
                                                     found.error->description + ")"},
                             "red");
            return;
        }
        if (found.error->code != kUnknownItem) {
            changeStateTo("red");
            setSyncing(false);
            s_.log.line("putInitialData : Upload failed : " + found.error->description);
            // TRANSLATORS: the Sync tab's state; %1 is why it failed
            setStatusText(i18n::fill(i18n::tr("Upload Failed: %1"), {shownReasonOf(*found.error)}));
            return;
        }
        changeStateTo("yellow_upload");
        setStatusText(i18n::tr("Creating database"));
        s_.log.line("There no data record, putting initial data... " + found.error->description);
        auto data = dataDictionaryDataFromData();
        if (!data) {
            changeStateTo("red");
            setSyncing(false);
            s_.log.line("putInitialData : Asset file could not be written");
            setStatusText(i18n::tr("Upload Failed: asset could not be written"));
            return;
        }
        CloudRecord record;
        record.ourModificationDate = s_.clock.now();
        record.deviceId = deviceId_;
        record.asset = std::move(*data);
        const plist::Date change = dataModificationDate();
        auto asset = std::make_shared<plist::Data>(record.asset);
        store->save(std::move(record), true, {}, owner_.guard([this, change, asset](CloudAnswer saved) {
            if (saved.error) {
                s_.log.line("putInitialData : Save failed : " + saved.error->description);
                changeStateTo("red_upload");
                setStatusText(
                    // TRANSLATORS: the Sync tab's state; %1 is why it failed
                    i18n::fill(i18n::tr("Database creation failed: %1"), {shownReasonOf(*saved.error)}));
            } else {
                s_.log.line("putInitialData : Save successful");
                setAccountObject(plist::Value(true), "databaseExists");
                markSynced(saved.record, change, asset.get());
                changeStateTo("green");
                setStatusText(i18n::tr("Database creation successful"));
            }
            setSyncing(false);
        }));
    }));
}

void SyncController::putData(CloudRecord record) {
    putDataAs(std::move(record), std::nullopt);
}

void SyncController::putDataAs(CloudRecord record, std::optional<plist::Date> keepDate) {
    s_.log.line("iCloudController: putData");
    changeStateTo(mergeTimer_ ? "yellow_merge" : "yellow_upload");
    setStatusText(mergeTimer_ ? i18n::tr("Merging") : i18n::tr("Uploading"));
    CloudStore* store = storeOrStop();
    if (!store)
        return;
    auto data = dataDictionaryDataFromData();
    if (!data) {
        changeStateTo("red");
        setSyncing(false);
        s_.log.line("putData : Asset file could not be written");
        setStatusText(i18n::tr("Upload Failed: asset could not be written"));
        return;
    }
    const plist::Date change = dataModificationDate();
    record.asset = std::move(*data);
    record.ourModificationDate = keepDate.value_or(change);
    record.deviceId = deviceId_;
    // Never below what was synced here: a record written over a damaged or older one goes on the line.
    if (auto g = accountObjectForKey(kSyncedGeneration); g && g->isInteger() && g->asInteger() > 0)
        record.generation = std::max(record.generation, static_cast<std::uint64_t>(g->asInteger()));
    auto asset = std::make_shared<plist::Data>(record.asset);
    lastUpload_ =
        LastUpload{record.ourModificationDate, {}, sha256(*asset), lastUpload_ && lastUpload_->leftCut};
    for (const std::string& u : reminderUUIDs(plist::keyedUnarchive(*asset)))
        lastUpload_->uuids.push_back(u);
    std::vector<std::string> resolved = resolvedConflicts_;
    store->save(
        std::move(record), false, resolved, owner_.guard([this, change, asset, resolved](CloudAnswer saved) {
            if (saved.error) {
                s_.log.line("putData : Save failed : " + saved.error->description);
                changeStateTo("red_upload");
                // TRANSLATORS: the Sync tab's state; %1 is why it failed
                setStatusText(i18n::fill(i18n::tr("Upload Failed: %1"), {shownReasonOf(*saved.error)}));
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
                setStatusText(i18n::tr("Upload Successful"));
            }
            setSyncing(false);
            if (!saved.error)
                showPendingNotice();
        }));
}

void SyncController::setData(CloudRecord record) {
    s_.log.line("iCloudController: setData");
    changeStateTo("yellow_download");
    setStatusText(i18n::tr("Downloading"));
    CloudStore* store = storeOrStop();
    if (!store)
        return;
    (void)record;
    store->fetch(owner_.guard([this](CloudAnswer answer) {
        later(1.0, [this, answer = std::move(answer)]() mutable { delayedSetData(std::move(answer)); });
    }));
}

void SyncController::delayedSetData(CloudAnswer answer) {
    if (answer.error) {
        if (answer.error->code == kUnknownItem)
            setAccountObject(plist::Value(false), "databaseExists");
        changeStateTo("red_download");
        // TRANSLATORS: the Sync tab's state; %1 is why it failed
        setStatusText(i18n::fill(i18n::tr("Download Failed: %1"), {shownReasonOf(*answer.error)}));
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
        if (delegate_) {
            const std::string store = shownStoreName();
            std::string told = i18n::fill(
                // TRANSLATORS: %1 is why the download cannot be read (English, from the record's check)
                i18n::tr("Your reminders on this computer were left as they were (%1)."), {problem});
            if (kept)
                // TRANSLATORS: follows "Your reminders on this computer were left as they were."; %1 is a
                // file
                told += i18n::fill(i18n::tr(" The download was kept as %1."), {kept->string()});
            if (writeOver)
                // TRANSLATORS: %1 is where reminders are synced ("the sync folder", a server's name)
                told += i18n::fill(i18n::tr(" They will be saved to %1 in its place."), {store});
            delegate_->tellUser(
                i18n::fill(
                    // TRANSLATORS: %1 is where reminders are synced ("the sync folder", a server's name)
                    i18n::tr("The reminders downloaded from %1 cannot be read."), {store}),
                told);
        }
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
        // TRANSLATORS: the Sync tab's state; %1 is why it failed
        setStatusText(i18n::fill(i18n::tr("Download Failed: %1"), {problem}));
        setSyncing(false);
        return;
    }
    // The changes made here since the last sync (new reminders, deletions) are carried into the downloaded
    // set. Only an entry edited on both sides needs a word: the cloud's edit wins, and ours is kept aside.
    const bool combineWith = combineNext_;
    combineNext_ = false;
    const bool localChanged = changedSinceSync() || combineWith;
    std::optional<plist::Dictionary> combined;
    bool combinedDiffers = false;
    std::size_t editedBoth = 0;
    std::optional<plist::Dictionary> local;
    if (localChanged && delegate_) {
        if ((local = delegate_->getDataDictionary())) {
            std::vector<std::string> base;
            if (auto previously = accountObjectForKey(combineWith ? kBaseUUIDs : kSyncedUUIDs);
                previously && previously->isArray() && !(lastUpload_ && lastUpload_->leftCut))
                for (const plist::Value& u : previously->asArray())
                    if (u.isString())
                        base.push_back(u.asString());
            combined = combineChanges(root->asDictionary(), *local, base, combinedDiffers);
            auto since = accountObjectForKey(kSyncedChange);
            editedBoth = editedOnBothSides(root->asDictionary(), *local,
                                           since && since->isDate() ? since->asDate() : store::kDistantPast);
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
    if (editedBoth > 0 && local) {
        const std::string store = s_.stores.storeName();
        if (auto kept = keep(plist::keyedArchive(plist::Value(*local)), "Reminders kept before a download",
                             "dorvane")) {
            const std::string shown = shownStoreName();
            // Whole sentences, joined: each reads on its own in every language.
            std::string told =
                editedBoth == 1
                    ? i18n::fill(
                          // TRANSLATORS: %1 is where reminders are synced ("the sync folder", a server's
                          // name)
                          i18n::tr("One reminder was "
                                   "changed on this computer and in %1 since the last sync."),
                          {shown})
                    : i18n::fill(
                          // TRANSLATORS: %1 is where reminders are synced ("the sync folder", a server's
                          // name)
                          i18n::trn(
                              "%n reminder was "
                              "changed on this computer and in %1 since the last sync.",
                              "%n reminders were changed on this computer and in %1 since the last sync.",
                              editedBoth),
                          {shown});
            told +=
                combinedDiffers
                    ? i18n::fill(
                          // TRANSLATORS: %1 is where reminders are synced ("the sync folder", a server's
                          // name)
                          i18n::tr(" The copy from %1 is shown, with the reminders made and deleted here "
                                   "(saved to %1 as well)."),
                          {shown})
                    : i18n::fill(
                          // TRANSLATORS: %1 is where reminders are synced ("the sync folder", a server's
                          // name)
                          i18n::tr(" The copy from %1 is shown, with the reminders made and deleted here."),
                          {shown});
            told += i18n::fill(
                // TRANSLATORS: %1 is a file; "Open Reminders" is the tray menu's "Open Reminders..."
                i18n::tr(" This computer's reminders as they were are kept in %1; Open Reminders reads "
                         "them back."),
                {kept->string()});
            // Told once everything is done (the combined set shown and saved), so the words are true,
            // and so that the notice holds nothing up.
            pendingNotice_ = {i18n::tr("Reminders changed in two places"), told};
            noticePasses_ = 0;
        }
    } else if (combined) {
        s_.log.line("Reminders made or deleted here and in " + s_.stores.storeName() +
                    " since the last sync were combined.");
    }
    changeStateTo("green");
    setStatusText(i18n::tr("Download Successful"));
    setSyncing(false);
    if (!combinedDiffers)
        showPendingNotice();
}

void SyncController::showPendingNotice() {
    if (!pendingNotice_ || isSyncing_)
        return;
    auto notice = std::move(*pendingNotice_);
    pendingNotice_.reset();
    // Posted: the pass has ended before the notice opens.
    later(0.1, [this, notice] {
        if (delegate_)
            delegate_->tellUser(notice.first, notice.second);
    });
}

} // namespace cloudsync
