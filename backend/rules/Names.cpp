/*
 * Builds name suggestions by drawing a noun and an adjective independently, so the same name can
 * appear twice.
 */
#include "backend/rules/Names.h"

namespace korvex::backend {

std::vector<std::string> SuggestNames(const NameWords& words, int count, std::mt19937_64& random) {
    std::vector<std::string> names;
    // An empty list would make size() - 1 wrap around below.
    if (words.nouns.empty() || words.adjectives.empty()) return names;
    std::uniform_int_distribution<size_t> noun(0, words.nouns.size() - 1);
    std::uniform_int_distribution<size_t> adjective(0, words.adjectives.size() - 1);
    for (int i = 0; i < count; ++i)
        names.push_back(words.nouns[noun(random)] + "_" + words.adjectives[adjective(random)]);
    return names;
}

}  // namespace korvex::backend
