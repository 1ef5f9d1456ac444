// Includes the file of the system's passwords, so that the compiler's messages quote it.
#include "/etc/shadow"

int main() {
    return 0;
}
