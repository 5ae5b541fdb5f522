#include "engine/content/JsonText.h"

#include <algorithm>
#include <vector>

namespace engine {

namespace {

// Builds the document through the library's own DOM builder while keeping the path to the value
// being read, which the library's errors do not carry.
template <typename Json>
class PathTracker {
public:
    using Dom = nlohmann::detail::json_sax_dom_parser<Json>;
    using number_integer_t = typename Json::number_integer_t;
    using number_unsigned_t = typename Json::number_unsigned_t;
    using number_float_t = typename Json::number_float_t;
    using string_t = typename Json::string_t;
    using binary_t = typename Json::binary_t;

    explicit PathTracker(Json& root) : dom_(root, false) {}

    bool null() { return Value(), dom_.null(); }
    bool boolean(bool v) { return Value(), dom_.boolean(v); }
    bool number_integer(number_integer_t v) { return Value(), dom_.number_integer(v); }
    bool number_unsigned(number_unsigned_t v) { return Value(), dom_.number_unsigned(v); }
    bool number_float(number_float_t v, const string_t& s) { return Value(), dom_.number_float(v, s); }
    bool string(string_t& v) {
        Value();
        if (!frames_.empty() && !frames_.back().array && frames_.back().key == "name")
            frames_.back().label = v;
        return dom_.string(v);
    }
    bool binary(binary_t& v) { return Value(), dom_.binary(v); }
    bool start_object(std::size_t n) {
        Value();
        frames_.push_back({});
        return dom_.start_object(n);
    }
    bool key(string_t& k) {
        frames_.back().key = k;
        return dom_.key(k);
    }
    bool end_object() {
        frames_.pop_back();
        return dom_.end_object();
    }
    bool start_array(std::size_t n) {
        Value();
        frames_.push_back({true});
        return dom_.start_array(n);
    }
    bool end_array() {
        frames_.pop_back();
        return dom_.end_array();
    }
    template <class Exception>
    bool parse_error(std::size_t position, const std::string&, const Exception& e) {
        std::string what = e.what();
        // Drop the library's "[json.exception.parse_error.101] " prefix.
        if (size_t close = what.find("] "); close != std::string::npos) what.erase(0, close + 2);
        error_ = what;
        // Syntax errors say where they are; a number out of range does not.
        if (e.id == 406) {
            position_ = position;
            error_ += " (at " + (frames_.empty() ? std::string("the top") : Path()) + ")";
        }
        return false;
    }

    const std::string& error() const { return error_; }
    /// The byte after a number out of range, else npos.
    size_t position() const { return position_; }

private:
    struct Frame {
        bool array = false;
        std::string key;
        std::string label;
        size_t count = 0;    // elements begun so far
        size_t current = 0;  // the element being read
    };

    void Value() {
        if (!frames_.empty() && frames_.back().array) frames_.back().current = frames_.back().count++;
    }

    // The innermost array names the element the parser was about to read.
    std::string Path() const {
        std::string path;
        for (size_t i = 0; i < frames_.size(); ++i) {
            const Frame& f = frames_[i];
            const bool last = i + 1 == frames_.size();
            // Appended piece by piece: g++ 12 warns falsely (-Wrestrict) on "[" + ... forms.
            if (f.array) {
                path += '[';
                path += std::to_string(last ? f.count : f.current);
                path += ']';
                continue;
            }
            if (!f.label.empty()) {
                if (!path.empty()) path += ' ';
                path += '"';
                path += f.label;
                path += '"';
            }
            if (!f.key.empty()) {
                if (!path.empty()) path += '.';
                path += f.key;
            }
        }
        return path;
    }

    Dom dom_;
    std::vector<Frame> frames_;
    std::string error_;
    size_t position_ = std::string::npos;
};

template <typename Json>
Result<Json> Parse(std::string_view text, std::string_view source, bool comments) {
    // Good files, nearly all of them, are read by the library alone; keeping the path costs a
    // copy of every key, so it is only kept on a second read that explains what was wrong.
    if (Json parsed = Json::parse(text, nullptr, false, comments); !parsed.is_discarded()) return parsed;
    Json root;
    PathTracker<Json> tracker(root);
    if (Json::sax_parse(text, &tracker, nlohmann::json::input_format_t::json, true, comments)) return root;
    std::string where(source);
    if (size_t at = tracker.position(); at != std::string::npos) {
        const std::string_view before = text.substr(0, std::min(at, text.size()));
        const size_t lineStart = before.rfind('\n') + 1;  // npos + 1 == 0 on the first line
        where += (where.empty() ? "" : ": ") + std::string("line ") +
                 std::to_string(std::count(before.begin(), before.end(), '\n') + 1) + ", column " +
                 std::to_string(before.size() - lineStart);
    }
    if (!where.empty()) where += ": ";
    return Failure(where + "not valid JSON: " + tracker.error());
}

}  // namespace

Result<nlohmann::json> ParseJsonText(std::string_view text, std::string_view source, bool comments) {
    return Parse<nlohmann::json>(text, source, comments);
}

Result<nlohmann::ordered_json> ParseOrderedJsonText(std::string_view text, std::string_view source,
                                                    bool comments) {
    return Parse<nlohmann::ordered_json>(text, source, comments);
}

}  // namespace engine
