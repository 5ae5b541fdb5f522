#pragma once

#include <chrono>
#include <string>

#include "online/BackendRecords.h"

namespace korvex {

/// One of the three 8-hour windows of a UTC day in which the free powerup can be taken once.
struct FreeOfferWindow {
    /// "yyyy-MM-dd-N" of the UTC date and the window number N (0, 1 or 2), whatever the device's
    /// locale: the id is stored in the save and must read the same on every phone.
    std::string id;
    /// When the next window opens.
    VelmorLib::Playfab::DateTime next;
};

/// The window that holds `utc`.
FreeOfferWindow FreeOfferWindowAt(VelmorLib::Playfab::DateTime utc);

/// `remaining` as hh:mm:ss, whole seconds cut off; anything below zero reads 00:00:00.
std::string CountdownText(std::chrono::microseconds remaining);

}  // namespace korvex
