#pragma once

#include <random>
#include <string>
#include <vector>

#include "backend/config/Content.h"

namespace korvex::backend {

/// `count` suggestions "Noun_Adjective"; the game shows "_" as a space.
std::vector<std::string> SuggestNames(const NameWords& words, int count, std::mt19937_64& random);

}  // namespace korvex::backend
