#pragma once

#include "store/AtomicFile.h"
#include "sync/CloudStore.h"

#include <cstddef>
#include <optional>
#include <span>
#include <string>
#include <variant>

namespace cloudsync {

// The cloud record as one file, "DataDictionaryData.dorvanesync": a small header (magic, format
// version, generation, "ourModificationDate", the writing device, the SHA-256 of the asset), then the
// asset. All numbers big-endian; the date as the IEEE double of seconds since 2001.
inline constexpr const char* kRecordFileName = "DataDictionaryData.dorvanesync";
inline constexpr std::uint32_t kRecordFormatVersion = 1;
// Enough to hold any header: a query reads only this much.
inline constexpr std::size_t kRecordHeaderMaxBytes = 512;
// The asset is held to the limit of every stored queue; a larger file is not ours.
inline constexpr std::size_t kRecordMaxBytes = store::kMaxStoredFileBytes + kRecordHeaderMaxBytes;

plist::Data encodeRecordFile(const CloudRecord& record);

struct RecordProblem {
    std::string reason;
    bool newerFormat = false; // written by a later Dorvane: whole, for all we know, and never written over
};

// The header alone (asset left empty), from the first bytes of the file; the asset is not checked.
std::variant<CloudRecord, RecordProblem> decodeRecordHeader(std::span<const std::uint8_t> bytes);
// The whole file, its asset checked against the header's digest.
std::variant<CloudRecord, RecordProblem> decodeRecordFile(std::span<const std::uint8_t> bytes);

} // namespace cloudsync
