// dorvane-archive: shows any keyed archive or property list as JSON, and checks reminder files.
#include "plist/KeyedArchive.h"
#include "plist/KeyedArchiveReader.h"
#include "plist/PropertyList.h"
#include "store/DataDictionary.h"

#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <exception>
#include <fstream>
#include <iostream>
#include <iterator>
#include <string>

namespace {

constexpr const char* kUsage = "usage: dorvane-archive show FILE | dorvane-archive check FILE";

// Carries a complete message. It does not derive from std::exception, so main() catches it
// separately and prints it without adding the path.
struct Failure {
    std::string message;
};

plist::Data readFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    if (!in)
        throw Failure{"cannot read " + path + ": " + std::strerror(errno)};
    // The extra parentheses around the first iterator keep this from being parsed as a function
    // declaration.
    plist::Data bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    // Reaching the end sets only eof and fail; bad means that reading itself broke off, so partial
    // contents are not passed on.
    if (in.bad())
        throw Failure{"cannot read " + path};
    return bytes;
}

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

// Expects an array or a dictionary. Entries come out in their stored order, one per line and one
// level deeper than the brackets.
void writeContainer(std::string& out, const plist::Value& value, int indent) {
    bool isArray = value.isArray();
    std::size_t size = isArray ? value.asArray().size() : value.asDictionary().size();
    out += isArray ? '[' : '{';
    for (std::size_t i = 0; i < size; ++i) {
        if (i)
            out += ',';
        newline(out, indent + 1);
        if (isArray) {
            writeJson(out, value.asArray()[i], indent + 1);
        } else {
            const auto& [key, entry] = value.asDictionary().entries()[i];
            writeString(out, key);
            out += ": ";
            writeJson(out, entry, indent + 1);
        }
    }
    // Puts the closing bracket on its own line only if there were entries, so an empty container
    // stays "[]" or "{}".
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
        out += std::to_string(value.asInteger());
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
        // Base64 text has to pass through writeString() to get its quotes, whereas the number of a
        // date goes in bare.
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

int show(const std::string& path) {
    plist::Value container = plist::readPropertyList(readFile(path));
    // A copy, because container is moved into the reader below. A plain property list is shown as
    // it was read; for a keyed archive this is replaced by the decoded root object.
    plist::Value shown = container;
    if (plist::ArchiveReader::looksLikeKeyedArchive(container)) {
        auto reader = plist::ArchiveReader::fromPropertyList(std::move(container));
        shown = reader.decodeAny(reader.root());
    }
    // The whole text is built before any of it is written, so a failure while decoding or
    // formatting leaves standard output empty.
    std::string out;
    writeJson(out, shown, 0);
    out += '\n';
    std::fwrite(out.data(), 1, out.size(), stdout);
    return 0;
}

int check(const std::string& path) {
    // Unlike show(), this accepts only keyed archives and has no path for plain property lists.
    plist::Value root = plist::keyedUnarchive(readFile(path));
    if (auto problem = store::findDataDictionaryProblem(root))
        throw Failure{"not a reminder file: " + *problem};
    // Comes after the problem check because it takes the key and its array for granted. The length
    // of this one array is the number of reminders reported.
    std::size_t count = root.asDictionary().at("reminderQueue").asArray().size();
    std::printf("%zu %s\n", count, count == 1 ? "reminder" : "reminders");
    return 0;
}

} // namespace

int main(int argc, char** argv) {
    // The count is tested first, so argv[1] is compared only when it exists. Wrong usage ends with
    // 2, apart from the 1 for a file that could not be handled.
    if (argc != 3 || (std::strcmp(argv[1], "show") != 0 && std::strcmp(argv[1], "check") != 0)) {
        std::fprintf(stderr, "%s\n", kUsage);
        return 2;
    }
    std::string path = argv[2];
    // Errors from reading, decoding and checking all end up here, become one message on standard
    // error and lead to exit status 1.
    try {
        return std::strcmp(argv[1], "show") == 0 ? show(path) : check(path);
    } catch (const Failure& failure) {
        std::fprintf(stderr, "dorvane-archive: %s\n", failure.message.c_str());
    } catch (const std::exception& e) {
        std::fprintf(stderr, "dorvane-archive: %s: %s\n", path.c_str(), e.what());
    }
    return 1;
}
