#ifndef FAKULTAET_H
#define FAKULTAET_H

/// The factorial of n by recursion, in signed 32-bit arithmetic; 1 for every n of 1 or less.
/// 12 is the largest n whose factorial fits.
inline int fakultaet(int n) {
    if (n <= 1) {
        return 1;
    }
    return fakultaet(n - 1) * n;
}

#endif // FAKULTAET_H
