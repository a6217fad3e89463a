#pragma once

// A small typedstream writer for tests and seed corpora, following the same rules as the reader: a
// header (streamer version, signature, system version), then typed groups, each a shared type string
// followed by its values; objects as "new", class chain, contents, "end"; shared strings and
// objects/classes referenced by index + kFirstReference.

#include <bit>
#include <cstdint>
#include <functional>
#include <map>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace typedstream_test {

class Writer {
public:
    static constexpr std::uint8_t kInteger2 = 0x81, kInteger4 = 0x82, kReal = 0x83, kNew = 0x84, kNil = 0x85,
                                  kEnd = 0x86;
    static constexpr std::int64_t kFirstReference = -110;

    using Chain = std::vector<std::pair<std::string, int>>;

    explicit Writer(bool bigEndian = false, bool header = true) : big_(bigEndian) {
        if (!header)
            return;
        byte(4);
        unshared(bigEndian ? "typedstream" : "streamtyped");
        integer(1000);
    }

    std::vector<std::uint8_t> bytes() const { return out_; }

    // ---- encoding primitives
    void byte(std::uint8_t b) { out_.push_back(b); }
    void fixed(std::uint64_t value, int size) {
        for (int i = 0; i < size; ++i) {
            int shift = big_ ? 8 * (size - 1 - i) : 8 * i;
            byte(std::uint8_t(value >> shift));
        }
    }
    void integer(std::int64_t v) {
        if (v >= -110 && v <= 127) {
            byte(std::uint8_t(std::int8_t(v)));
        } else if (v >= -32768 && v <= 32767) {
            byte(kInteger2);
            fixed(std::uint64_t(v), 2);
        } else {
            byte(kInteger4);
            fixed(std::uint64_t(v), 4);
        }
    }
    void unsignedInteger(std::uint64_t v) {
        if (v <= 127) {
            byte(std::uint8_t(v));
        } else if (v <= 0xFFFF) {
            byte(kInteger2);
            fixed(v, 2);
        } else {
            byte(kInteger4);
            fixed(v, 4);
        }
    }
    void real(float f) {
        byte(kReal);
        fixed(std::bit_cast<std::uint32_t>(f), 4);
    }
    void realDouble(double d) {
        byte(kReal);
        fixed(std::bit_cast<std::uint64_t>(d), 8);
    }
    void unshared(std::string_view s) {
        integer(std::int64_t(s.size()));
        out_.insert(out_.end(), s.begin(), s.end());
    }
    void shared(const std::string& s) {
        auto found = strings_.find(s);
        if (found != strings_.end())
            return integer(std::int64_t(found->second) + kFirstReference);
        strings_.emplace(s, strings_.size());
        byte(kNew);
        unshared(s);
    }
    void type(const std::string& encoding) { shared(encoding); }
    void reference(std::size_t index) { integer(std::int64_t(index) + kFirstReference); }
    void nil() { byte(kNil); }
    void end() { byte(kEnd); }

    // An object's head and class chain; returns its number. Contents follow, then end().
    std::size_t newObject(const Chain& chain) {
        byte(kNew);
        std::size_t self = table_++;
        for (const auto& [name, version] : chain) {
            auto known = classes_.find(name);
            if (known != classes_.end()) {
                reference(known->second);
                return self;
            }
            byte(kNew);
            shared(name);
            integer(version);
            classes_.emplace(name, table_++);
        }
        nil();
        return self;
    }

    // ---- Foundation and AppKit objects, each as one "@" group
    std::size_t string(std::string_view utf8, bool isMutable = false) {
        type("@");
        std::size_t self = isMutable ? newObject({{"NSMutableString", 1}, {"NSString", 1}, {"NSObject", 0}})
                                     : newObject({{"NSString", 1}, {"NSObject", 0}});
        type("+");
        unshared(utf8);
        end();
        return self;
    }
    std::size_t number(std::int64_t value) {
        type("@");
        std::size_t self = newObject({{"NSNumber", 0}, {"NSValue", 0}, {"NSObject", 0}});
        type("*");
        shared("i");
        type("i");
        integer(value);
        end();
        return self;
    }
    std::size_t data(std::string_view bytes) {
        type("@");
        std::size_t self = newObject({{"NSData", 0}, {"NSObject", 0}});
        type("i");
        integer(std::int64_t(bytes.size()));
        type("[" + std::to_string(bytes.size()) + "c]");
        out_.insert(out_.end(), bytes.begin(), bytes.end());
        end();
        return self;
    }
    std::size_t font(std::string_view name, float size) {
        type("@");
        std::size_t self = newObject({{"NSFont", 30}, {"NSObject", 0}});
        string(name);
        type("f");
        real(size);
        type("c");
        integer(0);
        end();
        return self;
    }
    // Colour space 1 or 2 with r g b a, 3 or 4 with white and alpha.
    std::size_t color(int space, std::vector<float> components) {
        type("@");
        std::size_t self = newObject({{"NSColor", 0}, {"NSObject", 0}});
        type("c");
        integer(space);
        type(std::string(components.size(), 'f'));
        for (float c : components)
            real(c);
        end();
        return self;
    }
    std::size_t attachment(std::string_view fileName, std::string_view contents) {
        type("@");
        std::size_t self = newObject({{"NSTextAttachment", 0}, {"NSObject", 0}});
        type("@");
        newObject({{"NSFileWrapper", 0}, {"NSObject", 0}});
        string(fileName);
        data(contents);
        end();
        end();
        return self;
    }
    // A paragraph style, as an object we do not model: some numbers and an array of tab stops.
    std::size_t paragraphStyle() {
        type("@");
        std::size_t self = newObject({{"NSParagraphStyle", 0}, {"NSObject", 0}});
        type("cfff");
        integer(0);
        real(0);
        real(1.5f);
        real(0);
        type("[3{?=fc}]");
        for (int i = 0; i < 3; ++i) {
            real(28.0f * float(i + 1));
            integer(0);
        }
        end();
        return self;
    }
    // A dictionary of count entries; write() writes each key and value as groups.
    std::size_t dictionary(int count, const std::function<void()>& write) {
        type("@");
        std::size_t self = newObject({{"NSDictionary", 0}, {"NSObject", 0}});
        type("i");
        integer(count);
        write();
        end();
        return self;
    }
    void objectRef(std::size_t index) {
        type("@");
        reference(index);
    }

    // A run: its number, its length and a writer of its attributes (none: the number stands alone).
    struct Run {
        std::int64_t number;
        std::int64_t length;
        std::function<void()> attributes;
    };
    std::size_t attributedString(std::string_view utf8, const std::vector<Run>& runs,
                                 const Chain& chain = {{"NSAttributedString", 0}, {"NSObject", 0}}) {
        type("@");
        std::size_t self = newObject(chain);
        string(utf8);
        for (const Run& run : runs) {
            type("iI");
            integer(run.number);
            unsignedInteger(std::uint64_t(run.length));
            if (run.attributes)
                run.attributes();
        }
        end();
        return self;
    }

private:
    bool big_;
    std::vector<std::uint8_t> out_;
    std::map<std::string, std::size_t> strings_;
    std::map<std::string, std::size_t> classes_;
    std::size_t table_ = 0;
};

} // namespace typedstream_test
