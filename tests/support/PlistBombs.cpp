#include "PlistBombs.h"

#include "plist/BinaryPlist.h"

#include <cstdint>

namespace testsupport {

namespace {

void putBigEndian(plist::Data& out, std::uint64_t v, std::size_t width) {
    for (std::size_t i = width; i-- > 0;)
        out.push_back(static_cast<std::uint8_t>(v >> (8 * i)));
}

// bplist00 of the given objects (object 0 the top), 4-byte references and offsets.
plist::Data assemble(const std::vector<plist::Data>& objects) {
    plist::Data out{'b', 'p', 'l', 'i', 's', 't', '0', '0'};
    std::vector<std::uint64_t> offsets;
    for (const plist::Data& object : objects) {
        offsets.push_back(out.size());
        out.insert(out.end(), object.begin(), object.end());
    }
    const std::uint64_t table = out.size();
    for (std::uint64_t offset : offsets)
        putBigEndian(out, offset, 4);
    out.insert(out.end(), 6, 0);
    out.push_back(4);
    out.push_back(4);
    putBigEndian(out, objects.size(), 8);
    putBigEndian(out, 0, 8);
    putBigEndian(out, table, 8);
    return out;
}

plist::Data padding(std::size_t bytes) {
    plist::Data data{0x4F, 0x13};
    putBigEndian(data, bytes, 8);
    data.insert(data.end(), bytes, 0xAB);
    return data;
}

} // namespace

plist::Data sharedReferenceBomb(std::size_t bytes) {
    // Object 0: [chain, padding]; objects 1..64 the chain; 65 its leaf; 66 the padding.
    constexpr std::uint32_t kLevels = 64;
    std::vector<plist::Data> objects;
    plist::Data top{0xA2};
    putBigEndian(top, 1, 4);
    putBigEndian(top, kLevels + 2, 4);
    objects.push_back(top);
    for (std::uint32_t i = 1; i <= kLevels; ++i) {
        plist::Data array{0xA2};
        putBigEndian(array, i + 1, 4);
        putBigEndian(array, i + 1, 4);
        objects.push_back(array);
    }
    objects.push_back({0x5F, 0x10, 40});
    objects.back().insert(objects.back().end(), 40, 'x');
    objects.push_back(padding(bytes > 2048 ? bytes - 2048 : 0));
    return assemble(objects);
}

namespace {

plist::Data xmlDocument(const std::string& body) {
    const std::string text =
        "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<plist version=\"1.0\">" + body + "</plist>";
    return plist::Data(text.begin(), text.end());
}

} // namespace

plist::Data wideXmlBomb(std::size_t bytes) {
    std::string body = "<array>";
    body.reserve(bytes + 64);
    while (body.size() + 7 < bytes)
        body += "<true/>";
    return xmlDocument(body + "</array>");
}

plist::Data deepXmlBomb(std::size_t bytes) {
    const std::size_t levels = bytes / 15;
    std::string body;
    body.reserve(bytes + 64);
    for (std::size_t i = 0; i < levels; ++i)
        body += "<array>";
    for (std::size_t i = 0; i < levels; ++i)
        body += "</array>";
    return xmlDocument(body);
}

plist::Data keyedArchiveBomb(std::size_t bytes) {
    constexpr std::uint64_t kLevels = 60;
    plist::Array objects{"$null"};
    const plist::Uid arrayClass{kLevels + 2};
    for (std::uint64_t i = 1; i <= kLevels; ++i)
        objects.push_back(plist::Dictionary{
            {"$class", arrayClass}, {"NS.objects", plist::Array{plist::Uid{i + 1}, plist::Uid{i + 1}}}});
    objects.push_back(plist::Data(bytes > 4096 ? bytes - 4096 : 0, 0xAB)); // the leaf, and the padding
    objects.push_back(
        plist::Dictionary{{"$classes", plist::Array{"NSArray", "NSObject"}}, {"$classname", "NSArray"}});
    const plist::Value archive = plist::Dictionary{{"$version", 100000},
                                                   {"$archiver", "NSKeyedArchiver"},
                                                   {"$top", plist::Dictionary{{"root", plist::Uid{1}}}},
                                                   {"$objects", std::move(objects)}};
    return plist::writeBinaryPropertyList(archive);
}

PlistBomb plistBomb(int kind, std::size_t bytes) {
    switch (kind) {
    case 0:
        return {"shared references", sharedReferenceBomb(bytes)};
    case 1:
        return {"wide XML", wideXmlBomb(bytes)};
    case 2:
        return {"deep XML", deepXmlBomb(bytes)};
    default:
        return {"keyed archive", keyedArchiveBomb(bytes), true};
    }
}

} // namespace testsupport
