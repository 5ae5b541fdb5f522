#include "persistence/settings/DictCollections.h"

namespace korvex {

namespace {

// Decimal text of the digit run plus one, however long the run: "09" gives "10", "999" gives
// "1000". Leading zeros go, as when the number is read and written again.
std::string NextNumber(std::string_view digits) {
    size_t first = digits.find_first_not_of('0');
    std::string number(first == std::string_view::npos ? std::string_view("0") : digits.substr(first));
    for (size_t i = number.size(); i-- > 0;) {
        if (number[i] != '9') {
            ++number[i];
            return number;
        }
        number[i] = '0';
    }
    return "1" + number;
}

}  // namespace

std::string DuplicateKey(std::string_view key) {
    size_t start = key.size();
    while (start > 0 && key[start - 1] >= '0' && key[start - 1] <= '9') --start;
    if (start == key.size()) return std::string(key) + "_1";
    std::string_view run = key.substr(start);
    std::string next = NextNumber(run);
    std::string out;
    size_t from = 0;
    for (size_t at = key.find(run); at != std::string_view::npos; at = key.find(run, from)) {
        out.append(key.substr(from, at - from));
        out += next;
        from = at + run.size();
    }
    out.append(key.substr(from));
    return out;
}

}  // namespace korvex
