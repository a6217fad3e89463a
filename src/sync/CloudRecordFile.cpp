/*
 * Converts a CloudRecord to and from the bytes of its single file. encodeRecordFile writes the
 * fields in a fixed order, and parseHeader reads them back in that same order through a Reader, so
 * the two must change together. Both decoders start from parseHeader: decodeRecordHeader stops
 * there, while decodeRecordFile goes on to check the asset's length and digest before it hands the
 * asset out. Bad input comes back as a RecordProblem with a reason.
 */
#include "sync/CloudRecordFile.h"

#include "sync/Sha256.h"

#include <algorithm>
#include <bit>
#include <cstring>

namespace cloudsync {

namespace {

constexpr std::uint8_t kMagic[8] = {'D', 'O', 'R', 'V', 'S', 'Y', 'N', 'C'};
constexpr std::size_t kMaxDeviceId = 255;

// Writes the highest byte first: 0x0102 in 2 bytes gives 01, then 02. Bits above the given width
// are dropped.
void putBig(plist::Data& out, std::uint64_t value, int bytes) {
    for (int i = bytes - 1; i >= 0; --i)
        out.push_back(static_cast<std::uint8_t>(value >> (8 * i)));
}

// A cursor over bytes it does not own; the spans it hands out stay valid only as long as the
// caller's buffer.
class Reader {
public:
    explicit Reader(std::span<const std::uint8_t> bytes) : bytes_(bytes) {}
    bool take(std::size_t n, std::span<const std::uint8_t>& out) {
        // pos_ never passes the end, so the subtraction cannot wrap, whereas pos_ + n could for a
        // huge n. A failed take leaves the position where it was.
        if (bytes_.size() - pos_ < n)
            return false;
        out = bytes_.subspan(pos_, n);
        pos_ += n;
        return true;
    }
    bool big(int n, std::uint64_t& value) {
        std::span<const std::uint8_t> s;
        if (!take(static_cast<std::size_t>(n), s))
            return false;
        value = 0;
        for (std::uint8_t b : s)
            value = (value << 8) | b;
        return true;
    }
    std::size_t position() const { return pos_; }
    std::size_t remaining() const { return bytes_.size() - pos_; }

private:
    std::span<const std::uint8_t> bytes_;
    std::size_t pos_ = 0;
};

struct Parsed {
    CloudRecord record;
    std::vector<std::uint8_t> digest;
    std::uint64_t assetLength = 0;
    std::size_t assetOffset = 0;
};

std::variant<Parsed, RecordProblem> parseHeader(std::span<const std::uint8_t> bytes) {
    Reader r(bytes);
    std::span<const std::uint8_t> magic;
    if (!r.take(sizeof kMagic, magic) || !std::equal(magic.begin(), magic.end(), kMagic))
        return RecordProblem{"not a Dorvane sync record"};
    std::uint64_t version = 0, generation = 0, dateBits = 0, idLength = 0, assetLength = 0;
    if (!r.big(4, version))
        return RecordProblem{"the record's header is cut short"};
    // Checked before the other fields are read, because another format may lay them out
    // differently. Format 2 sets newerFormat, format 0 does not.
    if (version != kRecordFormatVersion)
        return RecordProblem{"the record was written in format " + std::to_string(version) +
                                 ", which this version of Dorvane cannot read",
                             version > kRecordFormatVersion};
    std::span<const std::uint8_t> id, digest;
    // The order of the tests matters: idLength has to be read and bounded before it is used to
    // take the id. The fixed fields come to 70 bytes, so with an id of at most 255 the header ends
    // by byte 325, within kRecordHeaderMaxBytes.
    if (!r.big(8, generation) || !r.big(8, dateBits) || !r.big(2, idLength) || idLength > kMaxDeviceId ||
        !r.take(idLength, id) || !r.take(32, digest) || !r.big(8, assetLength))
        return RecordProblem{"the record's header is cut short"};
    if (assetLength > kRecordMaxBytes)
        return RecordProblem{"the record claims an asset of impossible size"};
    Parsed p;
    p.record.generation = generation;
    p.record.ourModificationDate = plist::Date{std::bit_cast<double>(dateBits)};
    p.record.deviceId.assign(id.begin(), id.end());
    // The version is not stored in the file; it is the generation as text, which save compares.
    p.record.version = std::to_string(generation);
    p.digest.assign(digest.begin(), digest.end());
    p.assetLength = assetLength;
    p.assetOffset = r.position();
    return p;
}

} // namespace

plist::Data encodeRecordFile(const CloudRecord& record) {
    // A longer id is cut to 255 bytes, since parseHeader rejects anything above that.
    const std::size_t idLength = std::min(record.deviceId.size(), kMaxDeviceId);
    plist::Data out(std::begin(kMagic), std::end(kMagic));
    out.reserve(64 + idLength + record.asset.size());
    putBig(out, kRecordFormatVersion, 4);
    putBig(out, record.generation, 8);
    putBig(out, std::bit_cast<std::uint64_t>(record.ourModificationDate.secondsSince2001), 8);
    putBig(out, idLength, 2);
    for (std::size_t i = 0; i < idLength; ++i)
        out.push_back(static_cast<std::uint8_t>(record.deviceId[i]));
    const auto digest = sha256(record.asset);
    for (std::uint8_t b : digest)
        out.push_back(b);
    putBig(out, record.asset.size(), 8);
    out.insert(out.end(), record.asset.begin(), record.asset.end());
    return out;
}

std::variant<CloudRecord, RecordProblem> decodeRecordHeader(std::span<const std::uint8_t> bytes) {
    auto parsed = parseHeader(bytes);
    if (auto* problem = std::get_if<RecordProblem>(&parsed))
        return *problem;
    return std::get<Parsed>(parsed).record;
}

std::variant<CloudRecord, RecordProblem> decodeRecordFile(std::span<const std::uint8_t> bytes) {
    auto parsed = parseHeader(bytes);
    if (auto* problem = std::get_if<RecordProblem>(&parsed))
        return *problem;
    Parsed& p = std::get<Parsed>(parsed);
    // The asset must fill the rest of the file exactly. With a 5-byte id it starts at offset 75,
    // so a file of 100 bytes has to claim 25; a claim of 30 is "cut short", one of 20 "longer than
    // its header says".
    if (bytes.size() - p.assetOffset != p.assetLength)
        return RecordProblem{"the record is " + std::string(bytes.size() - p.assetOffset < p.assetLength
                                                                ? "cut short"
                                                                : "longer than its header says")};
    auto asset = bytes.subspan(p.assetOffset);
    if (sha256(asset) != p.digest)
        return RecordProblem{"the record's checksum does not match its contents"};
    p.record.asset.assign(asset.begin(), asset.end());
    return std::move(p.record);
}

} // namespace cloudsync
