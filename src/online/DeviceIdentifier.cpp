/*
 * Returns the stored id if it is well formed; otherwise makes a new one and tries to store it, so
 * a missing or damaged file means a new identity.
 */
#include "online/DeviceIdentifier.h"

#include <cstdio>
#include <fstream>
#include <random>

#include "engine/platform/DataFolder.h"
#include "engine/platform/Log.h"

namespace VelmorLib::Playfab {

std::string RandomHexId() {
    // Each thread seeds its own generator once, so calls need no lock.
    static thread_local std::mt19937_64 bits = [] {
        std::random_device seed;
        return std::mt19937_64(static_cast<uint64_t>(seed()) << 32 | seed());
    }();
    // Two zero-padded halves of 16 digits, plus the terminator.
    char text[33];
    std::snprintf(text, sizeof text, "%016llx%016llx", static_cast<unsigned long long>(bits()),
                  static_cast<unsigned long long>(bits()));
    return text;
}

std::string DeviceUniqueIdentifier() {
    std::filesystem::path file = engine::DataFolder() / "device_id";
    std::string id;
    if (std::ifstream in(file); in) std::getline(in, id);
    bool wellFormed = id.size() == 32 && id.find_first_not_of("0123456789abcdef") == std::string::npos;
    if (wellFormed) return id;
    id = RandomHexId();
    std::ofstream out(file, std::ios::trunc);
    out << id << "\n";
    // The new id still serves this run.
    if (!out) engine::Log::Warning("Could not keep the device id in " + file.string());
    return id;
}

}  // namespace VelmorLib::Playfab
