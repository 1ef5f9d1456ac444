#ifndef VARIABLEN_H
#define VARIABLEN_H

#include <iosfwd>

/// The variables drill: reads two integers and two words from `in` and writes to `out` what
/// it computes from them (sums and quotients in integer and floating point, the joined names,
/// two small arrays, a hidden constant, the first name's character codes). Returns 0. When the
/// integers cannot be read, the second is 0, or the quotient or the sum leaves the int range,
/// it writes one line to `err` instead of any result and returns 1.
int runVariablesDrill(std::istream& in, std::ostream& out, std::ostream& err);

/// runVariablesDrill on the standard streams; the arguments are not read.
int main_d(int argc, char** argv);

#endif // VARIABLEN_H
