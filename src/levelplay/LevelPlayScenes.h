#pragma once

namespace korvex {

// Scenes level play leaves for, by the names the scene index gives them.
inline constexpr const char* kMainMenuScene = "Main Menu";
inline constexpr const char* kLeaderboardScene = "Leaderboard";
inline constexpr const char* kLevelSelectScene = "Level Select";

}  // namespace korvex
