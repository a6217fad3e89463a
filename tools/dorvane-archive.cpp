// dorvane-archive: shows any keyed archive or property list as JSON, and checks reminder files.
#include "plist/KeyedArchive.h"
#include "plist/KeyedArchiveReader.h"
#include "plist/PropertyList.h"
#include "store/AtomicFile.h"
#include "store/DataDictionary.h"
#include "sync/CloudRecordFile.h"

#include <cerrno>
#include <cmath>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <exception>
#include <fcntl.h>
#include <iostream>
#include <span>
#include <string>
#include <string_view>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>
#include <variant>

namespace {

constexpr const char* kUsage = "usage: dorvane-archive show FILE | dorvane-archive check FILE";

constexpr const char* kHelp = R"(Usage: dorvane-archive show FILE
  or:  dorvane-archive check FILE
Shows Dorvane's stored files, and the Mac program's, in a form a person can read.

Commands:
  show FILE     prints a property list (binary or XML) as JSON; a keyed archive is
                decoded first; dates, data and references are tagged objects; a
                sync record shows its header and the queue it holds
  check FILE    reads a reminder file (.dorvane) as Dorvane opens it and prints how
                many reminders it holds, or why it cannot be opened

Options:
  -h, --help     shows this help
  -v, --version  shows the version

Exit status: 0 done; 1 the file cannot be read or is not a reminder file;
2 bad usage.
)";

// Carries a complete message. It does not derive from std::exception, so main() catches it
// separately and prints it without adding the path.
struct Failure {
    std::string message;
};

// Read in one piece into a buffer of the file's size, so a large file is held once and never regrown.
plist::Data readFile(int fd, const std::string& path, std::size_t sizeHint) {
    plist::Data bytes(sizeHint + 1); // one more byte sees a file that grew
    std::size_t used = 0;
    for (;;) {
        if (used == bytes.size())
            bytes.resize(bytes.size() * 2);
        ssize_t n = ::read(fd, bytes.data() + used, bytes.size() - used);
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0)
            throw Failure{"cannot read " + path + ": " + std::strerror(errno)};
        if (n == 0)
            break;
        used += static_cast<std::size_t>(n);
    }
    bytes.resize(used);
    return bytes;
}

// A mapped file cut short by another program while we read it faults on access: say so and stop,
// rather than die without a word.
extern "C" void fileCutShort(int) {
    static const char message[] = "dorvane-archive: the file was changed while it was being read\n";
    [[maybe_unused]] ssize_t written = ::write(STDERR_FILENO, message, sizeof message - 1);
    ::_exit(1);
}

// The file to check. A regular file is mapped, so that its pages come from the page cache and can be
// handed back while a large archive is decoded (it then never costs its whole size on top of the
// values read from it). Anything else (a pipe, say) is read into memory.
class InputFile {
public:
    explicit InputFile(const std::string& path) {
        fd_ = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
        if (fd_ < 0)
            throw Failure{"cannot read " + path + ": " + std::strerror(errno)};
        struct stat info {};
        if (::fstat(fd_, &info) == 0 && S_ISREG(info.st_mode) && info.st_size > 0) {
            size_ = static_cast<std::size_t>(info.st_size);
            void* map = ::mmap(nullptr, size_, PROT_READ, MAP_PRIVATE, fd_, 0);
            if (map != MAP_FAILED) {
                map_ = static_cast<const std::uint8_t*>(map);
                std::signal(SIGBUS, fileCutShort);
                // Objects are visited all over the file: map only the pages touched, not their neighbours.
                ::madvise(map, size_, MADV_RANDOM);
                return;
            }
        }
        copy_ = readFile(fd_, path, S_ISREG(info.st_mode) ? static_cast<std::size_t>(info.st_size) : 65536);
    }
    ~InputFile() {
        if (map_)
            ::munmap(const_cast<std::uint8_t*>(map_), size_);
        ::close(fd_);
    }
    InputFile(const InputFile&) = delete;
    InputFile& operator=(const InputFile&) = delete;

    std::span<const std::uint8_t> bytes() const {
        return map_ ? std::span<const std::uint8_t>(map_, size_) : std::span<const std::uint8_t>(copy_);
    }

    // The mapped pages go back to the page cache; touching them again reads them from there.
    void releasePages() const {
        if (map_)
            ::madvise(const_cast<std::uint8_t*>(map_), size_, MADV_DONTNEED);
    }

private:
    int fd_ = -1;
    const std::uint8_t* map_ = nullptr;
    std::size_t size_ = 0;
    plist::Data copy_;
};

// Packs three bytes into 24 bits and writes them as four 6-bit characters. Missing bytes at the
// end count as zero and their characters become '='. The two bytes 4D 61 give the chunk 4D6100,
// the indexes 19, 22 and 4, and so "TWE=".
std::string base64(const plist::Data& data) {
    static const char alphabet[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
    std::string out;
    out.reserve((data.size() + 2) / 3 * 4);
    for (std::size_t i = 0; i < data.size(); i += 3) {
        std::uint32_t chunk = std::uint32_t(data[i]) << 16;
        if (i + 1 < data.size())
            chunk |= std::uint32_t(data[i + 1]) << 8;
        if (i + 2 < data.size())
            chunk |= data[i + 2];
        out += alphabet[(chunk >> 18) & 63];
        out += alphabet[(chunk >> 12) & 63];
        out += i + 1 < data.size() ? alphabet[(chunk >> 6) & 63] : '=';
        out += i + 2 < data.size() ? alphabet[chunk & 63] : '=';
    }
    return out;
}

void writeString(std::string& out, const std::string& text) {
    out += '"';
    // Must be unsigned: where char is signed, UTF-8 bytes above 7F would be negative, pass the
    // test for control characters below and be escaped.
    for (unsigned char c : text) {
        switch (c) {
        case '"':
            out += "\\\"";
            break;
        case '\\':
            out += "\\\\";
            break;
        case '\n':
            out += "\\n";
            break;
        case '\r':
            out += "\\r";
            break;
        case '\t':
            out += "\\t";
            break;
        default:
            if (c < 0x20) {
                char escape[8];
                std::snprintf(escape, sizeof escape, "\\u%04x", c);
                out += escape;
            } else {
                out += static_cast<char>(c);
            }
        }
    }
    out += '"';
}

void writeNumber(std::string& out, double number) {
    if (!std::isfinite(number)) {
        out += "null"; // JSON has no NaN or infinity
        return;
    }
    char buffer[32];
    // 17 significant digits are enough to read the same double back. Values without an exact
    // binary form show it: 0.1 becomes 0.10000000000000001, while 1.5 stays 1.5.
    std::snprintf(buffer, sizeof buffer, "%.17g", number);
    out += buffer;
}

// The JSON is written as it is made. Values a file shares are printed in full wherever they appear, so
// the output may be many times the file: past a bound a person could never read it is cut short, with
// a message, rather than left to fill the disk.
class Output {
public:
    explicit Output(std::uint64_t limit) : limit_(limit) {}
    std::string& text() { return text_; }
    void spill() {
        if (text_.size() < kChunk)
            return;
        written_ += text_.size();
        if (written_ > limit_)
            throw Failure{"the file's shared values print as more than " + std::to_string(limit_ >> 20) +
                          " MB of JSON; stopped there"};
        std::fwrite(text_.data(), 1, text_.size(), stdout);
        text_.clear();
    }
    void finish() {
        std::fwrite(text_.data(), 1, text_.size(), stdout);
        text_.clear();
    }

private:
    static constexpr std::size_t kChunk = std::size_t{1} << 20;
    std::uint64_t limit_;
    std::uint64_t written_ = 0;
    std::string text_;
};

// Every file up to the size limit prints in full, its shared values at every place, within this.
std::uint64_t shownLimit(std::uint64_t fileBytes) {
    return (std::uint64_t{256} << 20) + 64 * fileBytes;
}

Output* gOutput = nullptr;

// Declared early because writeContainer() and writeJson() call each other, once for each level of
// nesting.
void writeJson(std::string& out, const plist::Value& value, int indent);

void newline(std::string& out, int indent) {
    out += '\n';
    out.append(static_cast<std::size_t>(indent) * 2, ' ');
}

// Wraps a value that JSON has no type for in an object with one key. The body goes in unchanged,
// so it must already be valid JSON; text has to be quoted by the caller.
void writeTagged(std::string& out, const char* tag, const std::string& body) {
    out += "{\"";
    out += tag;
    out += "\": ";
    out += body;
    out += '}';
}

void writeContainer(std::string& out, const plist::Value& value, int indent) {
    bool isArray = value.isArray();
    std::size_t size = isArray ? value.asArray().size() : value.asDictionary().size();
    out += isArray ? '[' : '{';
    for (std::size_t i = 0; i < size; ++i) {
        if (i)
            out += ',';
        newline(out, indent + 1);
        if (gOutput)
            gOutput->spill();
        if (isArray) {
            writeJson(out, value.asArray()[i], indent + 1);
        } else {
            const auto& [key, entry] = value.asDictionary().entries()[i];
            writeString(out, key);
            out += ": ";
            writeJson(out, entry, indent + 1);
        }
    }
    if (size)
        newline(out, indent);
    out += isArray ? ']' : '}';
}

void writeJson(std::string& out, const plist::Value& value, int indent) {
    switch (value.type()) {
    case plist::Type::Null:
        out += "null";
        break;
    case plist::Type::Boolean:
        out += value.asBool() ? "true" : "false";
        break;
    case plist::Type::Integer:
        out +=
            value.isLargeUnsigned() ? std::to_string(value.asUnsigned()) : std::to_string(value.asInteger());
        break;
    case plist::Type::Real:
        writeNumber(out, value.asReal());
        break;
    case plist::Type::String:
        writeString(out, value.asString());
        break;
    case plist::Type::Date: {
        std::string seconds;
        writeNumber(seconds, value.asDate().secondsSince2001);
        writeTagged(out, "$date", seconds);
        break;
    }
    case plist::Type::Data: {
        std::string text;
        writeString(text, base64(value.asData()));
        writeTagged(out, "$data", text);
        break;
    }
    case plist::Type::Uid:
        writeTagged(out, "$uid", std::to_string(value.asUid().index));
        break;
    case plist::Type::Array:
    case plist::Type::Dictionary:
        writeContainer(out, value, indent);
        break;
    }
}

// A keyed archive decoded, or any other property list as it is.
plist::Value shownValue(std::span<const std::uint8_t> bytes) {
    if (plist::looksLikeBinaryPropertyList(bytes)) {
        // An archive is decoded where it lies, so the read has one budget, not one for the container too.
        plist::BinaryPlistView view(bytes);
        if (plist::ArchiveReader::looksLikeKeyedArchive(view)) {
            auto reader = plist::ArchiveReader::view(bytes);
            return reader.decodeAny(reader.root());
        }
        return view.materialize(view.topObject());
    }
    plist::Value shown = plist::readPropertyList(bytes);
    if (plist::ArchiveReader::looksLikeKeyedArchive(shown)) {
        auto reader = plist::ArchiveReader::fromPropertyList(
            std::move(shown), {.budget = plist::ReadBudget::forInput(bytes.size())});
        return reader.decodeAny(reader.root());
    }
    return shown;
}

constexpr std::string_view kRecordMagic = "DORVSYNC";

int show(const std::string& path) {
    InputFile file(path);
    std::span<const std::uint8_t> bytes = file.bytes();
    plist::Value shown;
    if (bytes.size() >= kRecordMagic.size() &&
        std::string_view(reinterpret_cast<const char*>(bytes.data()), kRecordMagic.size()) == kRecordMagic) {
        // The cloud's record: its header, and the queue it carries.
        const auto decoded = cloudsync::decodeRecordFile(bytes);
        if (const auto* problem = std::get_if<cloudsync::RecordProblem>(&decoded))
            throw Failure{path + ": not a readable sync record: " + problem->reason};
        const auto& record = std::get<cloudsync::CloudRecord>(decoded);
        shown = plist::Dictionary{{"generation", static_cast<unsigned long long>(record.generation)},
                                  {"ourModificationDate", record.ourModificationDate},
                                  {"deviceId", record.deviceId},
                                  {"asset", shownValue(record.asset)}};
    } else {
        shown = shownValue(bytes);
    }
    Output output(shownLimit(bytes.size()));
    gOutput = &output;
    writeJson(output.text(), shown, 0);
    output.text() += '\n';
    output.finish();
    return 0;
}

int check(const std::string& path) {
    InputFile file(path);
    if (file.bytes().size() > store::kMaxStoredFileBytes)
        throw Failure{store::tooLargeToRead(path, file.bytes().size())};
    auto reader = plist::ArchiveReader::view(file.bytes());
    // Pages of the file are let go as decoding goes on, so the file never weighs its whole size on top of
    // the values read from it.
    // Reachable to the end on purpose: the process drops the values faster than freeing them one by one.
    static const plist::Value* const kept =
        new plist::Value(reader.decodeStandardShapes(reader.root(), [&file] { file.releasePages(); }));
    if (auto problem = store::findDataDictionaryProblem(*kept))
        throw Failure{"not a reminder file: " + *problem};
    std::size_t count = kept->asDictionary().at("reminderQueue").asArray().size();
    std::printf("%zu %s\n", count, count == 1 ? "reminder" : "reminders");
    return 0;
}

} // namespace

int main(int argc, char** argv) {
    if (argc == 2 && (std::strcmp(argv[1], "--help") == 0 || std::strcmp(argv[1], "-h") == 0)) {
        std::fputs(kHelp, stdout);
        return 0;
    }
    if (argc == 2 && (std::strcmp(argv[1], "--version") == 0 || std::strcmp(argv[1], "-v") == 0)) {
        std::printf("dorvane-archive %s\n", DORVANE_VERSION);
        return 0;
    }
    if (argc != 3 || (std::strcmp(argv[1], "show") != 0 && std::strcmp(argv[1], "check") != 0)) {
        std::fprintf(stderr, "%s\n", kUsage);
        return 2;
    }
    std::string path = argv[2];
    try {
        return std::strcmp(argv[1], "show") == 0 ? show(path) : check(path);
    } catch (const Failure& failure) {
        std::fprintf(stderr, "dorvane-archive: %s\n", failure.message.c_str());
    } catch (const std::exception& e) {
        std::fprintf(stderr, "dorvane-archive: %s: %s\n", path.c_str(), e.what());
    }
    return 1;
}
