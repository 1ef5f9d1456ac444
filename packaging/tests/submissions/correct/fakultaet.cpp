/*
 * Computes n! by recursion; an n of 1 or less, negatives included, gives 1.
 */
#include "fakultaet.h"

int fakultaet(int n) {
    return n <= 1 ? 1 : n * fakultaet(n - 1);
}
