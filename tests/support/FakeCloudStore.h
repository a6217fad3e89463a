#pragma once

#include "sync/CloudStore.h"

#include <deque>
#include <functional>
#include <optional>
#include <string>
#include <utility>

namespace testing_support {

// One record shared by every client, as a server holds it. fault, when set, is asked before each
// operation: an error to answer with, or none to go on.
struct FakeCloudServer {
    enum class Op { query, fetch, save };
    std::optional<cloudsync::CloudRecord> record;
    std::vector<cloudsync::ConflictCopy> conflicts;
    std::function<std::optional<cloudsync::CloudError>(Op)> fault;
    // Set by fault to take a save and then lose its answer (the connection broke afterwards).
    bool loseNextAnswer = false;
    // How the stored record is unreadable: its body cut (a query still reads the header), its header cut
    // too, or written in a newer format. A save replaces it.
    enum class Damage { none, body, header, newerFormat };
    Damage damage = Damage::none;
    // Set by fault: the next save lands cut short, as a server stopped mid-write leaves it.
    bool cutNextSave = false;
    int queries = 0, fetches = 0, saves = 0;

    cloudsync::CloudAnswer answer(Op op, const cloudsync::CloudRecord* toSave, bool create,
                                  const std::vector<std::string>& resolved) {
        cloudsync::CloudAnswer a;
        if (fault)
            if (auto e = fault(op)) {
                a.error = *e;
                return a;
            }
        if (op == Op::save) {
            ++saves;
            if (create ? record.has_value() : (!record || record->version != toSave->version)) {
                a.error = cloudsync::CloudError{cloudsync::kServerRecordChanged, "changed"};
                return a;
            }
            cloudsync::CloudRecord next = *toSave;
            next.generation = record ? record->generation + 1 : 1;
            next.version = std::to_string(next.generation);
            record = next;
            damage = std::exchange(cutNextSave, false) ? Damage::body : Damage::none;
            std::erase_if(conflicts, [&](const cloudsync::ConflictCopy& c) {
                return std::find(resolved.begin(), resolved.end(), c.name) != resolved.end();
            });
            a.record = next;
            a.record.asset.clear();
            return a;
        }
        op == Op::query ? ++queries : ++fetches;
        if (!record) {
            a.error = cloudsync::CloudError{cloudsync::kUnknownItem, "no record"};
            return a;
        }
        a.record = *record;
        if (damage != Damage::none && (op == Op::fetch || damage != Damage::body)) {
            a.damage = damage == Damage::newerFormat ? "the record was written in format 2"
                                                     : "the record is cut short";
            a.newerFormat = damage == Damage::newerFormat;
            if (damage != Damage::body) { // nothing of the header could be read
                a.record = cloudsync::CloudRecord();
                a.record.version = record->version;
            }
            a.record.asset.clear();
            if (op == Op::fetch)
                a.damagedBytes = {'D', 'O', 'R', 'V'};
            return a;
        }
        if (op == Op::query) {
            a.record.asset.clear();
            a.conflicts = conflicts;
        }
        return a;
    }
};

// A client of the server whose answers wait until deliver(), as a worker's would.
class FakeCloudStore : public cloudsync::CloudStore {
public:
    explicit FakeCloudStore(FakeCloudServer& server) : server_(server) {}

    void query(Done done) override { push(FakeCloudServer::Op::query, nullptr, false, {}, std::move(done)); }
    void fetch(Done done) override { push(FakeCloudServer::Op::fetch, nullptr, false, {}, std::move(done)); }
    void save(cloudsync::CloudRecord record, bool create, std::vector<std::string> resolved,
              Done done) override {
        push(FakeCloudServer::Op::save, &record, create, std::move(resolved), std::move(done));
    }

    // The server acts when the request is delivered; the answer comes back at once.
    void deliver() {
        while (!pending_.empty()) {
            auto next = std::move(pending_.front());
            pending_.pop_front();
            next();
        }
    }
    std::size_t waiting() const { return pending_.size(); }

private:
    void push(FakeCloudServer::Op op, const cloudsync::CloudRecord* record, bool create,
              std::vector<std::string> resolved, Done done) {
        std::optional<cloudsync::CloudRecord> copy;
        if (record)
            copy = *record;
        pending_.push_back([this, op, copy, create, resolved = std::move(resolved), done = std::move(done)] {
            auto a = server_.answer(op, copy ? &*copy : nullptr, create, resolved);
            if (std::exchange(server_.loseNextAnswer, false) && !a.error)
                a.error = cloudsync::CloudError{cloudsync::kNetworkFailure, "connection reset"};
            done(std::move(a));
        });
    }

    FakeCloudServer& server_;
    std::deque<std::function<void()>> pending_;
};

class FakeStoreChoice : public cloudsync::CloudStoreChoice {
public:
    cloudsync::CloudStore* store() override { return token ? chosen : nullptr; }
    std::optional<std::string> identityToken() const override { return token; }
    std::string storeName() const override { return name; }
    void claim() override {
        if (onClaim)
            onClaim();
    }

    cloudsync::CloudStore* chosen = nullptr;
    std::function<void()> onClaim;
    std::optional<std::string> token;
    std::string name = "the sync folder";
};

} // namespace testing_support
