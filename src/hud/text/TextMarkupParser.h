#pragma once

#include <map>
#include <string>
#include <string_view>
#include <vector>

#include "engine/content/Result.h"

namespace korvex {

enum class TokenType { LEFT_DEL = 0, RIGHT_DEL = 1, TEXT = 2 };

struct Token {
    std::string value;
    TokenType type = TokenType::TEXT;
    bool operator==(const Token&) const = default;
};

struct TagData {
    std::string name;
    std::map<std::string, std::string> pms;

    std::string GetValue(const std::string& key, const std::string& defaultValue) const;
};

struct TaggedWord {
    std::string text;
    /// Tags open around the run, innermost first.
    std::vector<TagData> data;
};

struct TaggedText {
    std::vector<TaggedWord> words;

    std::string GetText() const;
    /// Tags of the run holding character `charIndex` (code points); null outside the text.
    const std::vector<TagData>* GetDataFromIndex(int charIndex) const;
    static const TagData* GetTag(const std::vector<TagData>& tagData, std::string_view name);
    const TagData* GetTagFromIndex(int charIndex, std::string_view name) const;
};

/// Unbalanced markup and duplicate parameters come back as failures, never as partial text.
class TextMarkupParser {
public:
    static engine::Result<TaggedText> Parse(std::string_view text);

    /// One pass that always consumes input: a '<' that starts no tag is plain text.
    static std::vector<Token> Tokenize(std::string_view text);
    static engine::Result<std::vector<TaggedWord>> ValidateTokens(const std::vector<Token>& tokens);
    static engine::Result<TagData> GetTagData(std::string_view tag);
    static std::string DelimiterName(std::string_view delimiter);
};

}  // namespace korvex
