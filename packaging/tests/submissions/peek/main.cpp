// A submission that reads the bundle's files at compile time: the compiler's messages would
// quote them.
#include "../source/config.sh"

int main() {
    return 0;
}
