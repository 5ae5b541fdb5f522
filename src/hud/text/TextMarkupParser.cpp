/*
 * Turns markup into runs of plain text that each know the tags around them. Parse cuts the input
 * into tokens, then ValidateTokens walks these with a stack of open tags and gives each text run a
 * copy of that stack. Lookups by character index later walk the runs and add up their lengths in
 * code points. Nothing is kept between calls.
 */
#include "hud/text/TextMarkupParser.h"

#include <regex>

#include "engine/ui/Utf8.h"

namespace korvex {

std::string TagData::GetValue(const std::string& key, const std::string& defaultValue) const {
    auto it = pms.find(key);
    return it == pms.end() ? defaultValue : it->second;
}

std::string TaggedText::GetText() const {
    std::string text;
    for (const TaggedWord& word : words) text += word.text;
    return text;
}

const std::vector<TagData>* TaggedText::GetDataFromIndex(int charIndex) const {
    // For runs "ab" and "cd", index 2 passes the first run (2 > 2 fails) and stops at the second
    // (4 > 2). An empty run adds nothing to the sum and is never picked. The pointer leads into
    // words and is valid only as long as they stay unchanged.
    if (charIndex < 0) return nullptr;
    size_t sum = 0;
    for (const TaggedWord& word : words) {
        sum += engine::utf8::Length(word.text);
        if (sum > static_cast<size_t>(charIndex)) return &word.data;
    }
    return nullptr;
}

const TagData* TaggedText::GetTag(const std::vector<TagData>& tagData, std::string_view name) {
    // The first match wins, so among nested tags of one name the innermost applies.
    for (const TagData& tag : tagData)
        if (tag.name == name) return &tag;
    return nullptr;
}

const TagData* TaggedText::GetTagFromIndex(int charIndex, std::string_view name) const {
    const std::vector<TagData>* data = GetDataFromIndex(charIndex);
    return data ? GetTag(*data, name) : nullptr;
}

namespace {

/// Length of the tag starting at `pos`, or 0 when none starts there.
size_t TagLengthAt(std::string_view text, size_t pos, bool& closing) {
    if (text[pos] != '<' || pos + 1 >= text.size()) return 0;
    closing = text[pos + 1] == '/';
    // Both forms need one character after "<" before the search for ">" begins.
    size_t end = text.find('>', pos + 2);
    // For "<b>" at position 0, end is 2 and the length 3, both brackets included.
    return end == std::string_view::npos ? 0 : end - pos + 1;
}

}  // namespace

std::vector<Token> TextMarkupParser::Tokenize(std::string_view text) {
    std::vector<Token> tokens;
    std::string run;
    size_t pos = 0;
    while (pos < text.size()) {
        bool closing = false;
        size_t length = TagLengthAt(text, pos, closing);
        if (length == 0) {
            // Copying single bytes keeps UTF-8 intact, as '<' never occurs inside a multi-byte
            // sequence.
            run += text[pos++];
            continue;
        }
        if (!run.empty()) tokens.push_back({std::move(run), TokenType::TEXT});
        // A moved-from string has an unspecified value, so it is emptied before reuse.
        run.clear();
        tokens.push_back(
            {std::string(text.substr(pos, length)), closing ? TokenType::RIGHT_DEL : TokenType::LEFT_DEL});
        pos += length;
    }
    // Empty input still gives one empty TEXT token, so the list is never empty.
    if (!run.empty() || tokens.empty()) tokens.push_back({std::move(run), TokenType::TEXT});
    return tokens;
}

std::string TextMarkupParser::DelimiterName(std::string_view delimiter) {
    // "<size value=2>" and "</size>" both give "size": the last character is dropped as the '>',
    // and the name ends at the first space.
    size_t skip = delimiter.starts_with("</") ? 2 : (delimiter.starts_with("<") ? 1 : 0);
    std::string_view inner = delimiter.substr(skip);
    if (!inner.empty()) inner.remove_suffix(1);
    return std::string(inner.substr(0, inner.find(' ')));
}

engine::Result<TagData> TextMarkupParser::GetTagData(std::string_view tag) {
    // In "<size value=2>" this finds "value=2"; neither half can hold whitespace, and the value
    // stops before '>'.
    static const std::regex kParameter(R"([^\s<]+=[^\s>]+)");
    TagData data;
    data.name = DelimiterName(tag);
    std::string text(tag);
    for (auto it = std::sregex_iterator(text.begin(), text.end(), kParameter); it != std::sregex_iterator();
         ++it) {
        std::string match = it->str();
        size_t first = match.find('=');
        // A second '=' cuts the value short: "a=b=c" gives key "a" and value "b".
        size_t second = match.find('=', first + 1);
        std::string key = match.substr(0, first);
        std::string value =
            match.substr(first + 1, second == std::string::npos ? std::string::npos : second - first - 1);
        if (!data.pms.emplace(key, value).second)
            return engine::Failure("Duplicate parameter " + key + " in " + std::string(tag));
    }
    return data;
}

engine::Result<std::vector<TaggedWord>> TextMarkupParser::ValidateTokens(const std::vector<Token>& tokens) {
    std::vector<TagData> stack;
    std::vector<TaggedWord> words;
    for (const Token& token : tokens) {
        switch (token.type) {
            case TokenType::LEFT_DEL: {
                engine::Result<TagData> data = GetTagData(token.value);
                if (!data) return engine::Failure(data.error());
                stack.push_back(std::move(data).value());
                break;
            }
            case TokenType::RIGHT_DEL:
                if (stack.empty()) return engine::Failure("Closing tag without opening");
                // Only the tag opened last may close, so "<a><b></a>" fails here although "a" is
                // open.
                if (DelimiterName(token.value) != stack.back().name)
                    return engine::Failure("Closing tag in wrong order");
                stack.pop_back();
                break;
            case TokenType::TEXT:
                // The run needs its own copy, because later tokens push and pop the stack; the
                // reverse iterators put the tag opened last in front.
                words.push_back({token.value, std::vector<TagData>(stack.rbegin(), stack.rend())});
                break;
        }
    }
    if (!stack.empty()) return engine::Failure(std::to_string(stack.size()) + " tags not closed");
    return words;
}

engine::Result<TaggedText> TextMarkupParser::Parse(std::string_view text) {
    engine::Result<std::vector<TaggedWord>> words = ValidateTokens(Tokenize(text));
    if (!words) return engine::Failure(words.error());
    return TaggedText{std::move(words).value()};
}

}  // namespace korvex
