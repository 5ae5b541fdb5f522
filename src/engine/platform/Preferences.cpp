/*
 * Keeps small typed values in a sorted in-memory map and carries them to and from one XML file.
 * The constructor loads the file once; after that, reads are answered from the map, while setters
 * and deletions change the map and raise a dirty flag. Save rebuilds the whole document from the
 * map and hands it to the durable writer, which also keeps the previous file as the backup that
 * loading can fall back on. A damaged file is set aside during loading, and if that fails a stored
 * reason makes later saves refuse, though values can still be changed in memory.
 */
#include "engine/platform/Preferences.h"

#include <cerrno>
#include <charconv>
#include <cstring>
#include <optional>
#include <span>
#include <sstream>
#include <system_error>

#include <pugixml.hpp>

#include "engine/platform/DataFolder.h"
#include "engine/platform/DurableFile.h"
#include "engine/platform/Log.h"

namespace engine {
namespace {

// Strings keep every character: whitespace-only text is not dropped, and a '\r' (which pugixml
// writes unescaped in element text) is not turned into '\n'.
constexpr unsigned kParseFlags = (pugi::parse_default | pugi::parse_ws_pcdata_single) & ~pugi::parse_eol;

// How many problems one warning lists before summarising the rest.
constexpr size_t kMaxListedProblems = 5;

// Without a NUL, find gives npos and substr returns the whole text. Lookups and writes both pass
// their key through here, so a key such as "ab\0c" reaches the entry "ab" either way.
std::string_view UpToNul(std::string_view text) {
    return text.substr(0, text.find('\0'));
}

// to_chars ignores the locale, so the decimal separator is a point on every machine and
// ParseNumber can read it back. With no precision given, a float gets its shortest exact form:
// 0.8f becomes "0.8".
template <typename T>
std::string NumberText(T value) {
    char buffer[32];
    auto [end, ec] = std::to_chars(buffer, buffer + sizeof buffer, value);
    return ec == std::errc{} ? std::string(buffer, end) : std::string();
}

// The entire text must be one number: "12" parses as an int, while "12px", " 12", "1.5" and an
// empty text are refused, as is a value too large for T.
template <typename T>
bool ParseNumber(std::string_view text, T& out) {
    auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), out);
    return ec == std::errc{} && end == text.data() + text.size() && !text.empty();
}

// Why the whole file is unusable, or empty when `doc` now holds a <map>.
std::string ParseFile(const std::filesystem::path& path, pugi::xml_document& doc) {
    std::error_code ec;
    // Checked first: pugixml sizes its buffer from the file length, which is nonsense for a folder.
    if (!std::filesystem::is_regular_file(path, ec))
        return ec ? "cannot be read (" + ec.message() + ")" : "is not a regular file";
    pugi::xml_parse_result parsed = doc.load_file(path.c_str(), kParseFlags);
    if (parsed.status == pugi::status_file_not_found || parsed.status == pugi::status_io_error)
        return "cannot be read (" + std::string(std::strerror(errno)) + ")";
    if (!parsed) return std::string(parsed.description()) + " at byte " + std::to_string(parsed.offset);
    // Well-formed XML with another root counts as unusable too, so it takes the backup route
    // instead of passing for an empty store.
    if (!doc.child("map")) return "no <map> element";
    return {};
}

}  // namespace

std::string_view PrefTypeName(PrefType type) {
    switch (type) {
        case PrefType::Int:
            return "int";
        case PrefType::Float:
            return "float";
        case PrefType::String:
            return "string";
    }
    return "";
}

// The static is built by the first call and destroyed at normal exit, where the destructor writes
// pending changes.
Preferences& Preferences::Get() {
    static Preferences instance([] {
        std::filesystem::path folder = DataFolder();
        // No folder at all: stay in memory (Save reports it) rather than write into the working directory.
        return folder.empty() ? folder : folder / "prefs.xml";
    }());
    return instance;
}

Preferences::Preferences(std::filesystem::path file) : path_(std::move(file)) {
    Load();
}

// A failure here is only logged, as no caller is left to receive the result.
Preferences::~Preferences() {
    if (dirty_) Save();
}

void Preferences::Load() {
    if (path_.empty()) return;
    // A save cut short before its rename leaves its temporary behind.
    RemoveDurableLeftovers(path_, BackupPath());
    std::error_code ec;
    // An error while checking counts as "present", so a file that exists but cannot be examined is
    // reported by ParseFile and not mistaken for a first start.
    const bool hasFile = std::filesystem::exists(path_, ec) || ec;
    const bool hasBackup = std::filesystem::exists(BackupPath(), ec);
    if (!hasFile && !hasBackup) return;  // first start

    std::vector<std::string> problems;
    pugi::xml_document doc;
    // This reason stays set even after a successful restore, because the warning quotes it; the
    // tests below therefore look at `restored` as well.
    std::string unusable = hasFile ? ParseFile(path_, doc) : "is missing";
    // A file that cannot be read at all falls back to the copy the last save kept.
    bool restored = false;
    if (!unusable.empty() && hasBackup) {
        // Parsed into its own document, so `doc` is replaced only once the backup has proved
        // readable.
        pugi::xml_document kept;
        if (ParseFile(BackupPath(), kept).empty()) {
            doc.reset(kept);
            restored = true;
        }
    }
    if (!unusable.empty() && !restored) {
        problems.push_back(unusable);
    } else {
        // Counts elements only, starting at 1, so "entry 3" in a warning is the third element
        // inside the map.
        int index = 0;
        for (pugi::xml_node node : doc.child("map").children()) {
            if (node.type() != pugi::node_element) continue;
            ++index;
            std::string_view tag = node.name();
            pugi::xml_attribute nameAttr = node.attribute("name");
            std::string where = "entry " + std::to_string(index) + " <" + std::string(tag) + " name=\"" +
                                nameAttr.value() + "\">";
            if (!nameAttr) {
                problems.push_back(where + " has no name");
                continue;
            }
            // A missing attribute reads as empty text, which ParseNumber refuses, so a number
            // without a value is reported and skipped instead of becoming 0.
            std::string_view valueText = node.attribute("value").value();
            std::optional<Value> value;
            if (tag == PrefTypeName(PrefType::Int)) {
                if (int number = 0; ParseNumber(valueText, number)) value = number;
            } else if (tag == PrefTypeName(PrefType::Float)) {
                if (float number = 0; ParseNumber(valueText, number)) value = number;
            } else if (tag == PrefTypeName(PrefType::String)) {
                value = std::string(node.child_value());
            } else {
                problems.push_back(where + ": unknown entry type");
                continue;
            }
            // Only the two number branches can leave this unset; a string element without text is
            // stored as an empty string.
            if (!value) {
                problems.push_back(where + ": value '" + std::string(valueText) + "' is not a number");
                continue;
            }
            // try_emplace leaves an existing entry alone, so with two usable entries named "a" the
            // earlier value wins, even if their types differ.
            auto [it, inserted] = entries_.try_emplace(nameAttr.value(), std::move(*value));
            if (!inserted) problems.push_back(where + ": duplicate name, the first one is kept");
        }
    }
    if (restored) {
        // Written back at the next save; the backup stays what it is until then.
        dirty_ = true;
        std::string message = "preferences file " + QuotedPath(path_) + " " + unusable + "; restored from " +
                              QuotedPath(BackupPath());
        // With the main file missing there is nothing to set aside, so the warning is enough.
        if (!hasFile) {
            Log::Warning(message);
            return;
        }
        // Moved, not copied: the next save must not keep the damaged file as its backup.
        SetAside(true, message);
    }
    if (problems.empty()) return;

    // True when neither the file nor a backup could be used; otherwise the problems concern single
    // entries and the remaining ones were loaded.
    const bool startedEmpty = !unusable.empty() && !restored;
    std::string message = "preferences file " + QuotedPath(restored ? BackupPath() : path_) + ": ";
    for (size_t i = 0; i < problems.size() && i < kMaxListedProblems; ++i) {
        if (i > 0) message += "; ";
        message += problems[i];
    }
    // With 7 problems, the first 5 are spelled out and the message ends its list with "; and 2
    // more".
    if (problems.size() > kMaxListedProblems)
        message += "; and " + std::to_string(problems.size() - kMaxListedProblems) + " more";
    message += startedEmpty ? "; starting with no preferences" : "; those entries were skipped";
    // After a restore the problems lie in the backup, which stays where it is, and a missing file
    // cannot be copied.
    if (restored || !hasFile) {
        Log::Warning(message);
        return;
    }
    SetAside(false, message);
}

// Either way an earlier ".bad" file is replaced, so at most one is kept per preferences file.
void Preferences::SetAside(bool move, const std::string& message) {
    const std::filesystem::path aside = WithSuffix(path_, ".bad");
    std::error_code ec;
    if (move)
        std::filesystem::rename(path_, aside, ec);
    else
        std::filesystem::copy_file(path_, aside, std::filesystem::copy_options::overwrite_existing, ec);
    // Nothing clears saveBlocked_ again, so once set it makes Save refuse for the rest of this
    // object's life.
    if (ec) {
        // Appended: g++ 12 warns falsely (-Wrestrict) on a chain of + starting from a literal.
        saveBlocked_ = move ? "could not move" : "could not back up";
        saveBlocked_ += " the unreadable file to " + QuotedPath(aside) + " (" + ec.message() +
                        "), so it is left untouched";
        Log::Warning(message);
        Log::Error("preferences file " + QuotedPath(path_) + ": " + saveBlocked_);
        return;
    }
    Log::Warning(message + (move ? "; moved it to " : "; kept a copy as ") + QuotedPath(aside));
}

std::filesystem::path Preferences::BackupPath() const {
    return WithSuffix(path_, ".bak");
}

// Every failure goes through `fail` and leaves dirty_ as it was, so unsaved changes remain pending
// and a later call, or the destructor, tries again.
bool Preferences::Save() {
    auto fail = [this](const std::string& why) {
        Log::Error("cannot save preferences to " + QuotedPath(path_) + ": " + why);
        return false;
    };
    if (path_.empty()) return fail("there is no data folder");
    if (!saveBlocked_.empty()) return fail(saveBlocked_);

    pugi::xml_document doc;
    pugi::xml_node declaration = doc.append_child(pugi::node_declaration);
    declaration.append_attribute("version") = "1.0";
    declaration.append_attribute("encoding") = "utf-8";
    pugi::xml_node map = doc.append_child("map");
    for (const PrefEntry& entry : Entries()) {
        pugi::xml_node node = map.append_child(std::string(PrefTypeName(entry.type)).c_str());
        node.append_attribute("name") = entry.name.c_str();
        // Must mirror Load, which takes strings from the element's text and numbers from the
        // "value" attribute.
        if (entry.type == PrefType::String) {
            node.text().set(entry.value.c_str());
        } else {
            node.append_attribute("value") = entry.value.c_str();
        }
    }

    std::ostringstream text;
    doc.save(text, "    ", pugi::format_default, pugi::encoding_utf8);
    // The document is complete in memory before the disk is touched. This named string must
    // outlive the write, since the span only points into it.
    const std::string bytes = text.str();
    std::string failed = WriteFileDurably(
        path_, std::span(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size()), BackupPath());
    if (!failed.empty()) return fail(failed);
    dirty_ = false;
    return true;
}

// Null means either no such key or a value of another kind: after SetFloat("v", 0.8f), GetInt("v",
// 3) returns 3. The pointer refers into the map, so it must not be kept across a change or removal
// of that entry.
template <typename T>
const T* Preferences::Find(std::string_view key) const {
    auto it = entries_.find(UpToNul(key));
    return it == entries_.end() ? nullptr : std::get_if<T>(&it->second);
}

// Replaces the old value together with its kind, so an int key can become a string. The store
// becomes dirty even when the new value equals the old one.
void Preferences::Set(std::string_view key, Value value) {
    key = UpToNul(key);
    auto it = entries_.find(key);
    if (it == entries_.end()) {
        entries_.emplace(std::string(key), std::move(value));
    } else {
        it->second = std::move(value);
    }
    dirty_ = true;
}

void Preferences::SetInt(std::string_view key, int value) {
    Set(key, value);
}
void Preferences::SetFloat(std::string_view key, float value) {
    Set(key, value);
}
// The value is cut here as well, because Set cuts only the key.
void Preferences::SetString(std::string_view key, std::string_view value) {
    Set(key, std::string(UpToNul(value)));
}

// The null pointer decides, not the number, so a stored 0 is returned as 0 and not as the
// fallback.
int Preferences::GetInt(std::string_view key, int fallback) const {
    const int* value = Find<int>(key);
    return value ? *value : fallback;
}

float Preferences::GetFloat(std::string_view key, float fallback) const {
    const float* value = Find<float>(key);
    return value ? *value : fallback;
}

std::string Preferences::GetString(std::string_view key, std::string_view fallback) const {
    const std::string* value = Find<std::string>(key);
    return value ? *value : std::string(fallback);
}

// Ignores the kind, so a getter may still give its fallback for a key reported as present.
bool Preferences::HasKey(std::string_view key) const {
    return entries_.contains(UpToNul(key));
}

// Deleting an absent key leaves the dirty flag alone and so causes no save.
void Preferences::DeleteKey(std::string_view key) {
    auto it = entries_.find(UpToNul(key));
    if (it == entries_.end()) return;
    entries_.erase(it);
    dirty_ = true;
}

// The file itself stays until the next save, which writes an empty map element that Load accepts
// as an empty store.
void Preferences::DeleteAll() {
    if (entries_.empty()) return;
    entries_.clear();
    dirty_ = true;
}

// Returns copies in the map's key order, which Save relies on for the order in the file. The cast
// from index() holds only while the variant's alternatives and PrefType are listed in the same
// order; changing one alone would write wrong element names.
std::vector<PrefEntry> Preferences::Entries() const {
    std::vector<PrefEntry> result;
    result.reserve(entries_.size());
    for (const auto& [name, value] : entries_) {
        PrefEntry entry{name, static_cast<PrefType>(value.index()), {}};
        if (const int* i = std::get_if<int>(&value)) {
            entry.value = NumberText(*i);
        } else if (const float* f = std::get_if<float>(&value)) {
            entry.value = NumberText(*f);
        } else {
            entry.value = std::get<std::string>(value);
        }
        result.push_back(std::move(entry));
    }
    return result;
}

}  // namespace engine
