/*
 * Supplies random bytes from the kernel, SHA-256 as hex text and a comparison for secrets.
 * Failures of the random source or the hash throw, so no caller goes on with a partial result.
 */
#include "backend/core/Secrets.h"

#include <openssl/evp.h>
#include <sys/random.h>

#include <cerrno>
#include <stdexcept>

namespace korvex::backend {

std::string RandomBytes(size_t count) {
    std::string bytes(count, '\0');
    size_t filled = 0;
    // getrandom may return fewer bytes than asked or be interrupted by a signal, so the loop goes
    // on until all are filled.
    while (filled < count) {
        ssize_t got = ::getrandom(bytes.data() + filled, count - filled, 0);
        if (got < 0) {
            if (errno == EINTR) continue;
            throw std::runtime_error("the kernel random source failed");
        }
        filled += static_cast<size_t>(got);
    }
    return bytes;
}

uint64_t RandomU64() {
    std::string bytes = RandomBytes(8);
    uint64_t value = 0;
    // Without the cast a negative char would set all the higher bits.
    for (char c : bytes) value = (value << 8) | static_cast<unsigned char>(c);
    return value;
}

std::string Sha256Hex(std::string_view data) {
    unsigned char digest[EVP_MAX_MD_SIZE];
    unsigned int length = 0;
    if (EVP_Digest(data.data(), data.size(), digest, &length, EVP_sha256(), nullptr) != 1)
        throw std::runtime_error("SHA-256 failed");
    static constexpr char kHex[] = "0123456789abcdef";
    std::string hex;
    hex.reserve(length * 2);
    for (unsigned int i = 0; i < length; ++i) {
        hex += kHex[digest[i] >> 4];
        hex += kHex[digest[i] & 15];
    }
    return hex;
}

// Runs on past the first difference, so the time taken does not show where it was. Unequal lengths
// start at 1, so a mere prefix never matches.
bool SecretsEqual(std::string_view a, std::string_view b) {
    unsigned char difference = a.size() == b.size() ? 0 : 1;
    size_t n = a.size() < b.size() ? a.size() : b.size();
    for (size_t i = 0; i < n; ++i) difference |= static_cast<unsigned char>(a[i] ^ b[i]);
    return difference == 0;
}

}  // namespace korvex::backend
