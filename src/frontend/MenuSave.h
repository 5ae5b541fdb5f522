#pragma once

namespace korvex {

class KorvexSave;

/// The player's save for the screens between races. A screen opened straight from the command
/// line runs before any start-up loader, so the save manager is made here when there is none
/// (it then lives for the process, as the loader's would). Null only when the live record is
/// of another class.
KorvexSave* MenuSave();

}  // namespace korvex
