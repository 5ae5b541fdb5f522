/*
 * Turns marked-up label text into a flat list of styled runs, and holds the helpers that escape,
 * strip and colour such text. Parser::Run makes one left-to-right pass, copying plain stretches
 * and handing the body of each well-formed tag to Apply. Style tags only change the open-style
 * state (two counters and two stacks), which Current reads whenever text or an icon is emitted. A
 * handler that returns false has changed nothing, so Run can show the tag as text.
 */
#include "engine/ui/RichText.h"

#include <algorithm>
#include <array>
#include <cctype>
#include <charconv>
#include <cmath>
#include <utility>

#include "engine/ui/Utf8.h"

namespace engine {

namespace {

// Longer "tags" are text with a stray '<' in it; scanning them for a name would only cost time.
constexpr size_t kMaxTagLength = 64;
constexpr int kMaxSpriteIndex = 65535;

bool EqualsNoCase(std::string_view a, std::string_view b) {
    if (a.size() != b.size()) return false;
    // tolower is defined for unsigned char values, so UTF-8 bytes, which may be negative as plain
    // char, are cast first.
    for (size_t i = 0; i < a.size(); ++i)
        if (std::tolower(static_cast<unsigned char>(a[i])) != std::tolower(static_cast<unsigned char>(b[i])))
            return false;
    return true;
}

// Strips spaces only; a tab or newline stays and makes the name or value around it fail to match.
std::string_view Trim(std::string_view s) {
    while (!s.empty() && s.front() == ' ') s.remove_prefix(1);
    while (!s.empty() && s.back() == ' ') s.remove_suffix(1);
    return s;
}

// Spaces are trimmed outside the quotes, not inside: size="40" gives 40, while size=" 40" keeps
// its space and ParseFloat refuses it.
std::string_view Unquote(std::string_view s) {
    s = Trim(s);
    if (s.size() >= 2 && (s.front() == '"' || s.front() == '\'') && s.back() == s.front())
        return s.substr(1, s.size() - 2);
    return s;
}

std::optional<float> ParseFloat(std::string_view s) {
    if (s.empty()) return std::nullopt;
    float value = 0;
    auto [end, ec] = std::from_chars(s.data(), s.data() + s.size(), value);
    // from_chars stops at the first character it cannot use, so comparing `end` with the end of
    // the input rejects "12px". It also reads "inf" and "nan", which isfinite turns away.
    if (ec != std::errc() || end != s.data() + s.size() || !std::isfinite(value)) return std::nullopt;
    return value;
}

std::optional<int> ParseIndex(std::string_view s) {
    int value = 0;
    auto [end, ec] = std::from_chars(s.data(), s.data() + s.size(), value);
    if (s.empty() || ec != std::errc() || end != s.data() + s.size() || value < 0 || value > kMaxSpriteIndex)
        return std::nullopt;
    return value;
}

int HexDigit(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

struct NamedColor {
    std::string_view name;
    Color color;
};

constexpr std::array kNamedColors{
    NamedColor{"red", {1, 0, 0, 1}},
    NamedColor{"green", {0, 0.5f, 0, 1}},
    NamedColor{"blue", {0, 0, 1, 1}},
    NamedColor{"white", {1, 1, 1, 1}},
    NamedColor{"black", {0, 0, 0, 1}},
    NamedColor{"yellow", {1, 1, 0, 1}},
    NamedColor{"orange", {1, 0.5f, 0, 1}},
    NamedColor{"purple", {0.63f, 0.125f, 0.94f, 1}},
    NamedColor{"cyan", {0, 1, 1, 1}},
    NamedColor{"magenta", {1, 0, 1, 1}},
    NamedColor{"pink", {1, 0.75f, 0.8f, 1}},
    NamedColor{"brown", {0.65f, 0.16f, 0.16f, 1}},
    NamedColor{"gray", {0.5f, 0.5f, 0.5f, 1}},
    NamedColor{"grey", {0.5f, 0.5f, 0.5f, 1}},
    NamedColor{"lightblue", {0.68f, 0.85f, 0.9f, 1}},
    NamedColor{"darkgreen", {0, 0.39f, 0, 1}},
    NamedColor{"lime", {0, 1, 0, 1}},
    NamedColor{"gold", {1, 0.84f, 0, 1}},
    NamedColor{"clear", {0, 0, 0, 0}},
};

class Parser {
public:
    explicit Parser(const TextStyle& base) : base_(base) {}

    std::vector<RichTextRun> Run(std::string_view text) {
        size_t i = 0;
        while (i < text.size()) {
            if (text[i] != '<') {
                const size_t next = text.find('<', i);
                const size_t end = next == std::string_view::npos ? text.size() : next;
                AppendText(text.substr(i, end - i));
                i = end;
                continue;
            }
            const size_t close = text.find('>', i + 1);
            const size_t reopen = text.find('<', i + 1);
            // Another '<' before the next '>' means the current one is stray: in "a < b <b>c" the
            // first becomes text and "<b>" is still read as a tag.
            const bool shaped = close != std::string_view::npos &&
                                (reopen == std::string_view::npos || reopen > close) &&
                                close - i - 1 <= kMaxTagLength;
            if (shaped && Apply(text.substr(i + 1, close - i - 1))) {
                i = close + 1;
            } else {
                // Only the '<' is emitted and the scan goes on right after it, so the rest of a
                // refused tag is copied as text. AppendText merges the pieces, and "<foo>" ends up
                // in one run.
                AppendText("<");
                ++i;
            }
        }
        // Moves the runs out, so a Parser serves a single call.
        return std::move(runs_);
    }

private:
    RichTextRun Current() const {
        RichTextRun run;
        run.size = sizes_.empty() ? base_.size : sizes_.back();
        run.color = colors_.empty() ? base_.color : colors_.back();
        // The base flag is OR-ed in, so </b> cannot take the bold off a label that is bold by
        // itself.
        run.bold = base_.bold || bold_ > 0;
        run.italic = base_.italic || italic_ > 0;
        return run;
    }

    void AppendText(std::string_view text) {
        if (text.empty()) return;
        RichTextRun style = Current();
        // "a<b></b>c" gives one run "ac", because the style is the same again when 'c' arrives. An
        // icon never merges, so text after it starts a new run.
        if (!runs_.empty() && runs_.back().SameStyle(style)) {
            runs_.back().text += text;
            return;
        }
        style.text = std::string(text);
        runs_.push_back(std::move(style));
    }

    // Returns false when `body` is not a tag we read, so the caller shows it as text.
    bool Apply(std::string_view body) {
        if (!body.empty() && body.front() == '/') return Close(Trim(body.substr(1)));
        // `rest` keeps its separator: "size=40" splits into "size" and "=40", "sprite index=3"
        // into "sprite" and " index=3".
        const size_t split = body.find_first_of("= ");
        const std::string_view name = body.substr(0, split);
        const std::string_view rest =
            split == std::string_view::npos ? std::string_view{} : body.substr(split);

        // "br/" has no separator and arrives as a name, while "br /" arrives as "br" with " /" as
        // the rest. The other tags here take no slash, so "<b />" is shown as text.
        if (rest.empty() || Trim(rest) == "/") {
            if (EqualsNoCase(name, "b") && rest.empty()) {
                ++bold_;
            } else if (EqualsNoCase(name, "i") && rest.empty()) {
                ++italic_;
            } else if (EqualsNoCase(name, "br") || EqualsNoCase(name, "br/")) {
                AppendText("\n");
            } else if (EqualsNoCase(name, "lt") && rest.empty()) {
                AppendText("<");
            } else {
                return false;
            }
            return true;
        }
        // Tried before the '=' check because the " index=N" form starts with a space.
        if (EqualsNoCase(name, "sprite")) return Sprite(rest);
        if (rest.front() != '=') return false;
        const std::string_view value = Unquote(rest.substr(1));
        if (EqualsNoCase(name, "size")) return Size(value);
        if (EqualsNoCase(name, "color")) return ColorTag(value);
        return false;
    }

    // A known closing tag is consumed even when nothing is open. Holding the counters at zero
    // keeps a stray </b> from cancelling a later <b>.
    bool Close(std::string_view name) {
        if (EqualsNoCase(name, "b")) {
            bold_ = std::max(0, bold_ - 1);
        } else if (EqualsNoCase(name, "i")) {
            italic_ = std::max(0, italic_ - 1);
        } else if (EqualsNoCase(name, "size")) {
            if (!sizes_.empty()) sizes_.pop_back();
        } else if (EqualsNoCase(name, "color")) {
            if (!colors_.empty()) colors_.pop_back();
        } else {
            return false;
        }
        return true;
    }

    // A percentage is taken from the base size, a signed value from the current one. With a base
    // of 32, "50%" is 16 at whatever depth, and "+8" inside size=40 is 48.
    bool Size(std::string_view value) {
        const float current = sizes_.empty() ? base_.size : sizes_.back();
        float size = 0;
        if (!value.empty() && value.back() == '%') {
            auto percent = ParseFloat(value.substr(0, value.size() - 1));
            if (!percent) return false;
            size = base_.size * *percent / 100.0f;
        } else if (!value.empty() && (value.front() == '+' || value.front() == '-')) {
            // from_chars does not accept a leading '+', so the sign is cut off and applied by
            // hand.
            auto delta = ParseFloat(value.substr(1));
            if (!delta) return false;
            size = current + (value.front() == '+' ? *delta : -*delta);
        } else {
            auto absolute = ParseFloat(value);
            if (!absolute) return false;
            size = *absolute;
        }
        // The clamped size is what gets stacked, so a nested +N or -N starts from the limit, not
        // from the raw sum.
        sizes_.push_back(math::Clamp(size, kMinRichTextSize, kMaxRichTextSize));
        return true;
    }

    bool ColorTag(std::string_view value) {
        auto color = ParseHtmlColor(value);
        if (!color) return false;
        // Uses the base alpha rather than the enclosing tag's, so nested colours do not compound:
        // with a base alpha of 0.5, red inside another colour tag still has 0.5.
        color->a *= base_.color.a;
        colors_.push_back(*color);
        return true;
    }

    // "=N" or " index=N".
    bool Sprite(std::string_view rest) {
        std::string_view value;
        if (rest.front() == '=') {
            value = rest.substr(1);
        } else {
            rest = Trim(rest);
            const size_t eq = rest.find('=');
            if (eq == std::string_view::npos || !EqualsNoCase(Trim(rest.substr(0, eq)), "index"))
                return false;
            value = rest.substr(eq + 1);
        }
        auto index = ParseIndex(Unquote(value));
        if (!index) return false;
        // The icon takes the size and colour open at this point and leaves its text empty. The
        // sheet is not known here, so the index may lie beyond its last cell.
        RichTextRun run = Current();
        run.spriteIndex = *index;
        runs_.push_back(std::move(run));
        return true;
    }

    // A reference, so the style must outlive the parser; the runs copy what they need from it.
    const TextStyle& base_;
    std::vector<RichTextRun> runs_;
    // Values of the open size and color tags, innermost last; empty means the base applies. Bold
    // and italic carry no value, so counting their open tags is enough.
    std::vector<float> sizes_;
    std::vector<Color> colors_;
    int bold_ = 0;
    int italic_ = 0;
};

}  // namespace

std::vector<RichTextRun> ParseRichText(std::string_view text, const TextStyle& base) {
    return Parser(base).Run(text);
}

std::vector<RichTextRun> PlainTextRuns(std::string_view text, const TextStyle& base) {
    if (text.empty()) return {};
    RichTextRun run;
    run.text = std::string(text);
    run.size = base.size;
    run.color = base.color;
    run.bold = base.bold;
    run.italic = base.italic;
    return {std::move(run)};
}

// Apply once only: a second pass turns "<lt>" into "<lt>lt>", which shows as "<lt>" instead of
// '<'.
std::string EscapeRichText(std::string_view untrusted) {
    std::string out;
    out.reserve(untrusted.size() + 8);
    for (char c : utf8::Repaired(untrusted)) {
        if (c == '<')
            out += "<lt>";
        else
            out += c;
    }
    return out;
}

// The result is plain text that may look like markup: "<lt>b>" yields "<b>", so it must not be
// parsed again.
std::string StripRichText(std::string_view text) {
    std::string out;
    for (const RichTextRun& run : ParseRichText(text, {})) out += run.text;
    return out;
}

std::optional<Color> ParseHtmlColor(std::string_view text) {
    text = Trim(text);
    if (!text.empty() && text.front() == '#') {
        const std::string_view hex = text.substr(1);
        // Checking every digit first means HexDigit cannot return -1 inside `channel`.
        for (char c : hex)
            if (HexDigit(c) < 0) return std::nullopt;
        // A single digit counts as doubled: 'F' is 15 * 17 = 255, and '8' is 136, the same as
        // "88".
        auto channel = [&](size_t index, size_t width) {
            if (width == 1) return HexDigit(hex[index]) * 17 / 255.0f;
            return (HexDigit(hex[index * 2]) * 16 + HexDigit(hex[index * 2 + 1])) / 255.0f;
        };
        switch (hex.size()) {
            case 3:
            case 4:
                return Color{channel(0, 1), channel(1, 1), channel(2, 1),
                             hex.size() == 4 ? channel(3, 1) : 1.0f};
            case 6:
            case 8:
                return Color{channel(0, 2), channel(1, 2), channel(2, 2),
                             hex.size() == 8 ? channel(3, 2) : 1.0f};
            default:
                return std::nullopt;
        }
    }
    for (const NamedColor& named : kNamedColors)
        if (EqualsNoCase(named.name, text)) return named.color;
    return std::nullopt;
}

}  // namespace engine
