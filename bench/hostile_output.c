/* A learner's program gone wrong, for the checker's benchmark: it ignores its input and writes
   a megabyte to standard output, in the shape its own name starts with:
       ff     bytes 0xff, no line end (not UTF-8, every byte quoted as \xff);
       line   one line of a million letters;
       lines  short lines, each unlike the expected ones.
   The checker's output bound is 1 MiB, so each run is compared in full. */
#include <stdio.h>
#include <string.h>

enum { SIZE = 1000000 };

int main(int argc, char** argv) {
    const char* name = argc > 0 ? strrchr(argv[0], '/') : NULL;
    name = name ? name + 1 : (argc > 0 ? argv[0] : "");
    static char buffer[SIZE];
    if (strncmp(name, "ff", 2) == 0) {
        memset(buffer, 0xff, SIZE);
    } else if (strncmp(name, "lines", 5) == 0) {
        for (int i = 0; i < SIZE; i++) {
            buffer[i] = (i % 10 == 9) ? '\n' : "Falsch!!!"[i % 10];
        }
    } else {
        memset(buffer, 'a', SIZE);
        buffer[SIZE - 1] = '\n';
    }
    fwrite(buffer, 1, SIZE, stdout);
    return 0;
}
