#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace korvex::backend {

/// `count` bytes from the kernel's random source.
std::string RandomBytes(size_t count);
uint64_t RandomU64();
/// SHA-256 of `data` as 64 lower-case hex digits. Tickets are stored only this way, so the
/// database never holds a usable ticket.
std::string Sha256Hex(std::string_view data);
/// Compares without returning early, so the time taken tells nothing about a secret.
bool SecretsEqual(std::string_view a, std::string_view b);

}  // namespace korvex::backend
