#pragma once

#include <filesystem>
#include <functional>
#include <map>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

namespace engine {

/// The kind of a stored preference. A key holds exactly one kind at a time.
enum class PrefType { Int, Float, String };

/// The element name entries of this kind have in the file: "int", "float" or "string".
std::string_view PrefTypeName(PrefType type);

/// One stored preference as text, the form the cloud mirror copies.
struct PrefEntry {
    std::string name;
    PrefType type = PrefType::Int;
    /// Ints in decimal, floats in the shortest text that reads back to the same float, strings as set.
    std::string value;
};

/// Stored player preferences: small typed values under text keys (sound settings, tutorial flags,
/// counters), kept in one XML file:
///   <map>
///       <int name="PlayedTutorial" value="1" />
///       <float name="SFXVolume" value="0.8" />
///       <string name="nick">text</string>
///   </map>
/// Entries are written sorted by key. Reading a key as another kind than it was stored with
/// gives the default, so callers never see a float reinterpreted as an int.
/// Text containing a NUL character is cut at the first NUL (XML cannot hold it), in memory too,
/// so a value reads the same before and after a restart.
/// @warning Main thread only.
class Preferences {
public:
    /// The process-wide store, on DataFolder()/"prefs.xml". Loaded on first use; saved at exit when
    /// changed.
    static Preferences& Get();

    /// A store on an explicit file, loaded at once. A missing file (and backup) is an empty store.
    /// A file that cannot be read at all is replaced by its backup "<file>.bak" when that reads,
    /// and moved to "<file>.bad"; entries that cannot be understood are skipped, the file copied
    /// to "<file>.bad" first. Either is logged as a warning.
    explicit Preferences(std::filesystem::path file);
    /// Saves unsaved changes.
    ~Preferences();
    Preferences(const Preferences&) = delete;
    Preferences& operator=(const Preferences&) = delete;

    void SetInt(std::string_view key, int value);
    int GetInt(std::string_view key, int fallback = 0) const;
    void SetFloat(std::string_view key, float value);
    float GetFloat(std::string_view key, float fallback = 0.f) const;
    void SetString(std::string_view key, std::string_view value);
    std::string GetString(std::string_view key, std::string_view fallback = "") const;

    bool HasKey(std::string_view key) const;
    void DeleteKey(std::string_view key);
    void DeleteAll();

    /// Writes the file durably (a synced temp file renamed over it, the folder synced), keeping
    /// the previous file as "<file>.bak". Returns false and logs an error naming the file and the
    /// cause when it could not.
    bool Save();
    /// True while there are changes Save() has not written.
    bool IsDirty() const { return dirty_; }

    const std::filesystem::path& Path() const { return path_; }
    std::filesystem::path BackupPath() const;
    /// Every entry in file order (sorted by key).
    std::vector<PrefEntry> Entries() const;

private:
    // Alternatives in PrefType order, so index() is the type.
    using Value = std::variant<int, float, std::string>;

    void Load();
    /// Puts an unreadable file aside as "<file>.bad" (moved, or copied) and logs `message` with
    /// where it went; when that fails, blocks saving so the file is never written over.
    void SetAside(bool move, const std::string& message);
    void Set(std::string_view key, Value value);
    template <typename T>
    const T* Find(std::string_view key) const;

    std::filesystem::path path_;
    std::map<std::string, Value, std::less<>> entries_;
    bool dirty_ = false;
    // Set when a file we could not read could not be backed up either: saving would destroy it.
    std::string saveBlocked_;
};

}  // namespace engine
