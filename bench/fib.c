/* The Fibonacci table as one would write it in plain C: the same double recursion, one
   printf per row. The yardstick for the C++ program's speed. */
#include <stdio.h>

static unsigned int fib(unsigned int n) {
    if (n < 2) {
        return n;
    }
    const unsigned int previous = fib(n - 1);
    return previous + fib(n - 2);
}

int main(void) {
    printf("Fibonacci-Zahlen:\n");
    for (int i = 1; i <= 42; ++i) {
        const unsigned int value = fib((unsigned int)i);
        printf("f(%d) = %u\n", i, value);
    }
    return 0;
}
