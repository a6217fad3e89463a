// What a sync store reads from outside: the record file (whole, and its header alone) and a WebDAV
// server's PROPFIND answer about it.
#include "sync/CloudRecordFile.h"
#include "sync/WebDavCloudBackend.h"

#include <cstddef>
#include <cstdint>
#include <span>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::span<const std::uint8_t> bytes(data, size);
    auto whole = cloudsync::decodeRecordFile(bytes);
    auto header = cloudsync::decodeRecordHeader(bytes);
    // A whole record that reads has a header that reads, and the same.
    if (auto* record = std::get_if<cloudsync::CloudRecord>(&whole)) {
        auto* head = std::get_if<cloudsync::CloudRecord>(&header);
        if (!head || head->generation != record->generation || head->deviceId != record->deviceId)
            __builtin_trap();
    }
    (void)cloudsync::parseRecordProperties(bytes);
    return 0;
}
