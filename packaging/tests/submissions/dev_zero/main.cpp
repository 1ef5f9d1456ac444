// Includes a device that never ends: the compiler reads it, and grows, without end.
#include "/dev/zero"

int main() {
    return 0;
}
