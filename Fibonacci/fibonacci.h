#ifndef FIBONACCI_H
#define FIBONACCI_H

// The recursive table's own fib: fibloop has a fib of its own with another contract (signed,
// a negative n returned as it is), so each lives in the namespace of its program.
namespace fibonacci {

/// The n-th Fibonacci number, f(0) = 0 and f(1) = 1, by the plain double recursion.
/// Every call computes both sub-values anew (2·f(n + 1) − 1 calls in all): showing that
/// cost is the point of the table, so there is neither a memo nor a loop.
inline unsigned int fib(unsigned int n) {
    if (n < 2) {
        return n;
    }
    const unsigned int previous = fib(n - 1);
    return previous + fib(n - 2);
}

} // namespace fibonacci

#endif // FIBONACCI_H
