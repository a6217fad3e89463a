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

// The largest reminder file, settings file or cloud copy of the queue read or written. A queue of 50,000
// reminders with about 1.7 KB of rich text each is a reminder file of 94 MB, or 78 MB of settings; this
// leaves room for longer texts and pictures while a read of the largest file stays within what a
// desktop has to spare (ReadBudget::forInput of it is 800 MB). Writers refuse to go past it, so that
// nothing is written that cannot be read back.
inline constexpr std::size_t kMaxStoredFileBytes = std::size_t{256} << 20;

// "FILE is 300.5 MB, larger than reminders and settings ever are (at most 256 MB)"
std::string tooLargeToRead(const std::filesystem::path& file, std::uint64_t size);
// "the settings would take 300.5 MB, more than can be read back (at most 256 MB)"
std::string tooLargeToWrite(std::string_view what, std::uint64_t size,
                            std::uint64_t limit = kMaxStoredFileBytes);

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
