#include <iostream>

int main() {
    std::cout << "korvex\n";
    return 0;
}
