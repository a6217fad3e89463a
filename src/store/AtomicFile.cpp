/*
 * Reads whole files into memory under a size limit, and replaces files so that a crash cannot
 * leave a half-written one. Writing makes the folder, fills a temporary file beside the target,
 * syncs it, renames it over the target and syncs the folder, in that order. Failures come back as
 * values with a text built from errno, so errno has to be taken before another system call can
 * change it.
 */
#include "store/AtomicFile.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace store {

namespace fs = std::filesystem;

namespace {

std::string describe(std::string_view what, const fs::path& path, int error) {
    // NOLINTNEXTLINE(concurrency-mt-unsafe)
    return std::string(what) + " " + path.string() + ": " + std::strerror(error);
}

// The one owner of an open descriptor. Copying is deleted because two destructors would close the
// same number, which may by then belong to another file.
class FileDescriptor {
public:
    explicit FileDescriptor(int fd) : fd_(fd) {}
    FileDescriptor(const FileDescriptor&) = delete;
    FileDescriptor& operator=(const FileDescriptor&) = delete;
    ~FileDescriptor() { close(); }

    int get() const { return fd_; }
    bool valid() const { return fd_ >= 0; }
    // Forgets the number even when ::close fails, so the destructor cannot close it a second time.
    // Gives 0 when nothing is open.
    int close() {
        int result = fd_ >= 0 ? ::close(fd_) : 0;
        fd_ = -1;
        return result;
    }

private:
    int fd_;
};

// One write may take only part of the bytes: if 4 of 10 are taken, the next round writes the
// remaining 6. Empty input succeeds without a call.
bool writeAll(int fd, std::span<const std::uint8_t> bytes) {
    while (!bytes.empty()) {
        ssize_t n = ::write(fd, bytes.data(), bytes.size());
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            return false;
        bytes = bytes.subspan(static_cast<std::size_t>(n));
    }
    return true;
}

// A rename changes the folder, not the file, so it needs a sync of its own to last through a
// crash.
IoResult syncFolder(const fs::path& folder) {
    FileDescriptor dir(::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (!dir.valid() || ::fsync(dir.get()) != 0)
        return IoResult::failure(describe("cannot sync folder", folder, errno));
    return {};
}

// Links rather than renames where the file system cannot refuse to replace on rename.
bool renameWithoutReplacing(const fs::path& from, const fs::path& to) {
    if (::renameat2(AT_FDCWD, from.c_str(), AT_FDCWD, to.c_str(), RENAME_NOREPLACE) == 0)
        return true;
    // These two say that the flag or the call is not supported. Any other error, EEXIST above all,
    // stays in errno for moveAsideWithoutReplacing to judge.
    if (errno != EINVAL && errno != ENOSYS)
        return false;
    // link fails with EEXIST when the target is there, so it refuses to replace just as the flag
    // does.
    if (::link(from.c_str(), to.c_str()) != 0)
        return false;
    ::unlink(from.c_str());
    return true;
}

} // namespace

std::string tooLargeToRead(const fs::path& file, std::uint64_t size) {
    char megabytes[32];
    std::snprintf(megabytes, sizeof megabytes, "%.1f MB", static_cast<double>(size) / (1 << 20));
    return file.string() + " is " + megabytes + ", larger than reminders and settings ever are (at most " +
           std::to_string(kMaxStoredFileBytes >> 20) + " MB)";
}

std::string tooLargeToWrite(std::string_view what, std::uint64_t size, std::uint64_t limit) {
    auto megabytes = [](std::uint64_t bytes) {
        char text[32];
        std::snprintf(text, sizeof text, "%.1f MB", static_cast<double>(bytes) / (1 << 20));
        return std::string(text);
    };
    return std::string(what) + " would take " + megabytes(size) + ", more than can be read back (at most " +
           megabytes(limit) + ")";
}

FileContents readWholeFile(const fs::path& file, std::size_t maxBytes) {
    FileContents result;
    FileDescriptor fd(::open(file.c_str(), O_RDONLY | O_CLOEXEC));
    if (!fd.valid()) {
        result.status = errno == ENOENT ? FileContents::Status::Missing : FileContents::Status::Failed;
        result.error = describe("cannot open", file, errno);
        return result;
    }
    struct stat info {};
    // Asked of the open descriptor, not of the path, so the file checked is the file read. A
    // folder can be opened for reading and is turned away here.
    if (::fstat(fd.get(), &info) != 0 || !S_ISREG(info.st_mode)) {
        result.status = FileContents::Status::Failed;
        result.error = "not a regular file: " + file.string();
        return result;
    }
    if (static_cast<std::uint64_t>(info.st_size) > maxBytes) {
        result.status = FileContents::Status::Failed;
        result.error = tooLargeToRead(file, static_cast<std::uint64_t>(info.st_size));
        return result;
    }
    // Held once at its size, not regrown (and briefly doubled) as it is read.
    result.bytes.reserve(static_cast<std::size_t>(info.st_size));
    std::uint8_t buffer[65536];
    for (;;) {
        ssize_t n = ::read(fd.get(), buffer, sizeof buffer);
        if (n < 0 && errno == EINTR)
            continue;
        // With maxBytes 100 and 90 held, a read of 20 fails. What was read before stays in bytes,
        // so callers must go by the status.
        if (n >= 0 && result.bytes.size() + static_cast<std::size_t>(n) > maxBytes) {
            result.status = FileContents::Status::Failed; // it grew while we read it
            result.error = tooLargeToRead(file, result.bytes.size() + static_cast<std::size_t>(n));
            return result;
        }
        if (n < 0) {
            result.status = FileContents::Status::Failed;
            result.error = describe("cannot read", file, errno);
            return result;
        }
        if (n == 0)
            break;
        result.bytes.insert(result.bytes.end(), buffer, buffer + n);
    }
    result.status = FileContents::Status::Read;
    return result;
}

IoResult makeFolders(const fs::path& folder) {
    if (folder.empty())
        return {};
    struct stat info {};
    if (::stat(folder.c_str(), &info) == 0)
        return S_ISDIR(info.st_mode) ? IoResult{}
                                     : IoResult::failure(describe("not a folder", folder, ENOTDIR));
    // The root is its own parent; the comparison keeps the recursion from repeating on it.
    if (folder.has_parent_path() && folder.parent_path() != folder) {
        if (auto parent = makeFolders(folder.parent_path()); !parent.ok)
            return parent;
    }
    // Another process may make the folder between the stat and this call, so finding it there is
    // no failure.
    if (::mkdir(folder.c_str(), 0700) != 0 && errno != EEXIST)
        return IoResult::failure(describe("cannot create folder", folder, errno));
    return {};
}

IoResult writeFileAtomically(const fs::path& file, std::span<const std::uint8_t> bytes, unsigned mode) {
    const fs::path folder = file.has_parent_path() ? file.parent_path() : fs::path(".");
    if (auto made = makeFolders(folder); !made.ok)
        return made;
    // Placed in the target's folder because rename cannot cross file systems. mkostemp writes the
    // chosen name into this string, so it is read back afterwards.
    std::string pattern = (folder / ("." + file.filename().string() + ".tmp-XXXXXX")).string();
    FileDescriptor fd(::mkostemp(pattern.data(), O_CLOEXEC));
    if (!fd.valid())
        return IoResult::failure(describe("cannot create a temporary file in", folder, errno));
    const fs::path temporary = pattern;
    auto fail = [&](std::string_view what) {
        // Kept first, since unlink may overwrite errno.
        int error = errno;
        ::unlink(temporary.c_str());
        return IoResult::failure(describe(what, temporary, error));
    };
    if (::fchmod(fd.get(), static_cast<mode_t>(mode)) != 0)
        return fail("cannot set the mode of");
    if (!writeAll(fd.get(), bytes))
        return fail("cannot write");
    // Must come before the rename: otherwise a crash could leave the new name on a file whose data
    // never reached the disk.
    if (::fsync(fd.get()) != 0)
        return fail("cannot sync");
    // Closed by hand because the destructor drops the result, and some file systems report a
    // failed write only here.
    if (fd.close() != 0)
        return fail("cannot close");
    if (::rename(temporary.c_str(), file.c_str()) != 0)
        return fail("cannot rename into place");
    // A failure here is reported although the new file is already in place under its name.
    return syncFolder(folder);
}

std::optional<fs::path> moveAsideWithoutReplacing(const fs::path& file, std::string_view tag) {
    const std::string base = file.string() + "." + std::string(tag);
    for (int attempt = 1; attempt <= 1000; ++attempt) {
        fs::path target = attempt == 1 ? fs::path(base) : fs::path(base + "-" + std::to_string(attempt));
        if (renameWithoutReplacing(file, target))
            return target;
        // Only a taken name leads to the next try; with "x.bad" and "x.bad-2" there, the file
        // becomes "x.bad-3".
        if (errno != EEXIST)
            return std::nullopt;
    }
    return std::nullopt;
}

} // namespace store
