// XML property lists go through libplist. Its value accessors cannot hold every value we store (dates
// are 32-bit seconds there, so the distant past would not survive), so values cross between the two
// as binary property lists: libplist converts its own tree to binary, our reader takes it from there,
// and in the other direction libplist only ever parses binary that we wrote.
#include "plist/XmlPlist.h"

#include <limits>
#include <memory>
#include <plist/plist.h>
#include <string_view>

namespace plist {

namespace {

// Deeper XML than our binary reader takes is refused before libplist's recursive code sees it.
constexpr int kMaxDepth = 512;
// What libplist takes per element for its tree node and its binary conversion (measured, with room).
constexpr std::uint64_t kLibplistElementCost = 256;

struct PlistDeleter {
    void operator()(void* node) const { plist_free(static_cast<plist_t>(node)); }
};
using PlistPtr = std::unique_ptr<void, PlistDeleter>;

[[noreturn]] void fail(const std::string& what) {
    throw ParseError("XML property list: " + what);
}

bool startsWithName(std::string_view tag, std::string_view name) {
    if (tag.substr(0, name.size()) != name || tag.size() == name.size())
        return tag == name;
    const char next = tag[name.size()];
    return next == '>' || next == '/' || next == ' ' || next == '\t' || next == '\r' || next == '\n';
}

// Checks the nesting and counts the elements, each of which becomes a node of libplist's tree.
std::uint64_t checkNestingAndCount(std::string_view xml) {
    int depth = 0;
    std::uint64_t elements = 0;
    for (std::size_t lt = xml.find('<'); lt != std::string_view::npos; lt = xml.find('<', lt + 1)) {
        const std::string_view rest = xml.substr(lt + 1);
        if (rest.starts_with("!--") || rest.starts_with("![CDATA[")) {
            const std::size_t end = xml.find(rest.starts_with("!--") ? "-->" : "]]>", lt);
            if (end == std::string_view::npos)
                return elements; // unterminated; libplist reports it
            lt = end;
            continue;
        }
        if (!rest.starts_with('/') && !rest.starts_with('?') && !rest.starts_with('!'))
            ++elements;
        const std::size_t gt = rest.find('>');
        const bool selfClosing = gt != std::string_view::npos && gt > 0 && rest[gt - 1] == '/';
        if ((startsWithName(rest, "array") || startsWithName(rest, "dict")) && !selfClosing) {
            if (++depth > kMaxDepth)
                fail("nested deeper than " + std::to_string(kMaxDepth) + " levels");
        } else if (startsWithName(rest, "/array") || startsWithName(rest, "/dict")) {
            --depth;
        }
    }
    return elements;
}

// XML has no null; everything else has a form.
void checkWritable(const Value& v) {
    if (v.isNull())
        throw TypeError("an XML property list cannot hold a null value");
    if (v.isArray())
        for (const Value& element : v.asArray())
            checkWritable(element);
    if (v.isDictionary())
        for (const auto& entry : v.asDictionary())
            checkWritable(entry.second);
}

// XML writes a UID as a dictionary holding only "CF$UID"; Apple's readers turn it back into a UID.
void restoreUids(Value& v) {
    if (v.isArray()) {
        for (Value& element : v.asArray())
            restoreUids(element);
    } else if (v.isDictionary()) {
        Dictionary& dict = v.asDictionary();
        const Value* index = dict.size() == 1 ? dict.find("CF$UID") : nullptr;
        if (index && index->isInteger() && (index->isLargeUnsigned() || index->asInteger() >= 0)) {
            v = Value(Uid{index->asUnsigned()});
            return;
        }
        for (const auto& entry : dict.entries())
            restoreUids(*dict.find(entry.first));
    }
}

} // namespace

Value readXmlPropertyList(std::span<const std::uint8_t> bytes, const ReadOptions& options) {
    ReadBudget budget(options.budget ? options.budget : ReadBudget::forXmlInput(bytes.size()));
    if (bytes.size() > std::numeric_limits<std::uint32_t>::max())
        fail("file too large");
    const std::string_view xml(reinterpret_cast<const char*>(bytes.data()), bytes.size());
    if (xml.find_first_not_of(" \t\r\n") == std::string_view::npos)
        fail("empty document");
    // libplist builds its whole tree, then a binary copy of it, before we see a value: what that takes
    // is known from the text alone, so a file that could not fit is refused before it is parsed.
    const std::uint64_t elements = checkNestingAndCount(xml);
    if (!budget.charge(elements * kLibplistElementCost + bytes.size()))
        fail("its " + std::to_string(elements) + " elements would take more memory than " +
             budget.describe());
    budget = ReadBudget(budget.total());
    plist_t raw = nullptr;
    plist_from_xml(xml.data(), static_cast<std::uint32_t>(xml.size()), &raw);
    PlistPtr root(raw);
    if (!root)
        fail("not a well-formed property list");
    char* bin = nullptr;
    std::uint32_t length = 0;
    plist_to_bin(raw, &bin, &length);
    std::unique_ptr<char, void (*)(char*)> binOwner(bin, plist_to_bin_free);
    root.reset(); // only the binary copy is read from here on
    if (!bin)
        fail("cannot be converted");
    if (!budget.charge(length))
        fail("expands in memory beyond " + budget.describe());
    try {
        Value v = readBinaryPropertyList({reinterpret_cast<const std::uint8_t*>(bin), length},
                                         ReadOptions{budget.left(), options.unusableDatesAsNull});
        restoreUids(v);
        return v;
    } catch (const ParseError& e) {
        // Objects are numbered as in libplist's binary copy; the reason is what counts.
        std::string_view reason = e.what();
        constexpr std::string_view kBinary = "binary property list: ";
        if (reason.starts_with(kBinary))
            reason.remove_prefix(kBinary.size());
        fail(std::string(reason));
    }
}

std::string writeXmlPropertyList(const Value& root) {
    checkWritable(root);
    const Data bin = writeBinaryPropertyList(root);
    if (bin.size() > std::numeric_limits<std::uint32_t>::max())
        throw TypeError("property list too large for XML");
    plist_t raw = nullptr;
    plist_from_bin(reinterpret_cast<const char*>(bin.data()), static_cast<std::uint32_t>(bin.size()), &raw);
    PlistPtr tree(raw);
    if (!tree)
        throw TypeError("property list cannot be converted to XML");
    char* xml = nullptr;
    std::uint32_t length = 0;
    plist_to_xml(raw, &xml, &length);
    std::unique_ptr<char, void (*)(char*)> xmlOwner(xml, plist_to_xml_free);
    if (!xml)
        throw TypeError("property list cannot be converted to XML");
    return std::string(xml, length);
}

} // namespace plist
