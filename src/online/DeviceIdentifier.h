#pragma once

#include <string>

namespace VelmorLib::Playfab {

/// This installation's unique identifier: 32 random hex digits made at the first call and kept
/// in the data folder ("device_id"), so every start logs in as the same player.
std::string DeviceUniqueIdentifier();
/// 32 random hex digits (128 bits): device ids and the request ids the service de-duplicates by.
std::string RandomHexId();

}  // namespace VelmorLib::Playfab
