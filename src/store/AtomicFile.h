#pragma once

#include "plist/Value.h"

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <span>
#include <string>
#include <string_view>

namespace store {

// Failures carry a description for the log: a path and the system's reason, never the content.
struct IoResult {
    bool ok = true;
    std::string error;

    static IoResult failure(std::string text) { return {false, std::move(text)}; }
};

struct FileContents {
    enum class Status { Read, Missing, Failed };
    Status status = Status::Missing;
    plist::Data bytes;
    std::string error;
};

// Reminder files, the stored settings and the cloud's copy of the queue never reach this size: a queue
// of 10,000 reminders with rich text takes about 20 MB. A larger file is not one of them, and reading
// it would only fill memory.
inline constexpr std::size_t kMaxStoredFileBytes = std::size_t{64} << 20;

// "FILE is 80.5 MB, larger than reminders and settings ever are (at most 64 MB)"
std::string tooLargeToRead(const std::filesystem::path& file, std::uint64_t size);

// Reads a whole regular file of at most maxBytes; a larger one fails with tooLargeToRead.
FileContents readWholeFile(const std::filesystem::path& file, std::size_t maxBytes);

// Creates the missing folders on the way to folder, each readable by the user alone.
IoResult makeFolders(const std::filesystem::path& folder);

// Replaces file with bytes so that a crash leaves either the old or the new file, never a mix: a
// temporary file in the same folder, synced, renamed over the old one, then the folder synced.
// Missing folders are created with mode 0700; the file gets `mode`.
IoResult writeFileAtomically(const std::filesystem::path& file, std::span<const std::uint8_t> bytes,
                             unsigned mode);

// Renames file to "<name>.<tag>", or "<name>.<tag>-2", "-3"... so that nothing existing is replaced.
// Returns the new path, or nothing when the rename failed.
std::optional<std::filesystem::path> moveAsideWithoutReplacing(const std::filesystem::path& file,
                                                               std::string_view tag);

} // namespace store
