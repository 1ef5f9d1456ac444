#ifndef OUTPUTCHECK_H
#define OUTPUTCHECK_H

#include <ostream>

/// Ends a program's output: flushes `out` and returns the exit status the run deserves.
/// 0 when everything written reached `out`; otherwise one line on `err` naming `program`
/// and 1, so that output lost on a full disk is never reported as success.
inline int finishOutput(std::ostream& out, std::ostream& err, const char* program) {
    out.flush();
    if (out) {
        return 0;
    }
    err << program << ": Die Ausgabe konnte nicht geschrieben werden" << std::endl;
    return 1;
}

#endif // OUTPUTCHECK_H
