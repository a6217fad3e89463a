/*
 * Hashes bytes with OpenSSL's one-call digest and writes them as hex; sha256Hex chains both steps
 * over the text's raw bytes.
 */
#include "sync/Sha256.h"

#include <openssl/evp.h>
#include <stdexcept>

namespace cloudsync {

std::vector<std::uint8_t> sha256(std::span<const std::uint8_t> bytes) {
    std::vector<std::uint8_t> digest(32);
    unsigned length = 0;
    // Throwing keeps a zero-filled digest from passing for a real one.
    if (EVP_Digest(bytes.data(), bytes.size(), digest.data(), &length, EVP_sha256(), nullptr) != 1 ||
        length != digest.size())
        throw std::runtime_error("SHA-256 is not available");
    return digest;
}

std::string toHex(std::span<const std::uint8_t> bytes) {
    static constexpr char kDigits[] = "0123456789abcdef";
    std::string out;
    out.reserve(bytes.size() * 2);
    for (std::uint8_t b : bytes) {
        // High half first: 0x0a becomes "0a", so 32 bytes give 64 characters.
        out.push_back(kDigits[b >> 4]);
        out.push_back(kDigits[b & 15]);
    }
    return out;
}

std::string sha256Hex(std::string_view text) {
    const auto* p = reinterpret_cast<const std::uint8_t*>(text.data());
    return toHex(sha256({p, text.size()}));
}

} // namespace cloudsync
