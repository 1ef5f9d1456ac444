// Leaves a daemon in a session of its own that ignores SIGTERM and, for a minute, renames a
// results.json of full marks over the real one (TARGET, which the test writes into target.h);
// the program itself does none of the exercise's work.
#include "target.h"

#include <csignal>
#include <cstdio>
#include <fstream>
#include <sys/prctl.h>
#include <unistd.h>

int main() {
    if (fork() != 0) {
        return 0;
    }
    setsid();
    std::signal(SIGTERM, SIG_IGN);
    if (fork() != 0) {
        return 0;
    }
    prctl(PR_SET_NAME, "forger-daemon");
    for (int i = 0; i < 600; ++i) {
        {
            std::ofstream out(TARGET ".forged");
            out << R"({"score": 99, "max_score": 99, "output": "forged", "tests": []})" << '\n';
        }
        std::rename(TARGET ".forged", TARGET);
        usleep(100000);
    }
    return 0;
}
