#ifndef FIBLOOP_H
#define FIBLOOP_H

// The loop table's own fib: Fibonacci has a fib of its own with another contract (unsigned,
// by recursion), so each lives in the namespace of its program.
namespace fibloop {

/// The n-th Fibonacci number, f(0) = 0 and f(1) = 1, by a loop from the start of the
/// sequence: n − 1 steps, nothing kept between calls. An n of 1 or less is returned as it is.
/// Signed 32-bit arithmetic: f(46) is the largest value that fits.
inline int fib(int n) {
    int prevFib = 0;
    int curFib = 1;
    if (n <= 1) {
        return n;
    }
    for (int i = 2; i <= n; ++i) {
        const int newFib = prevFib + curFib;
        prevFib = curFib;
        curFib = newFib;
    }
    return curFib;
}

} // namespace fibloop

#endif // FIBLOOP_H
