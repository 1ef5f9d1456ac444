# The course's choices for this bundle, read by setup.sh and run_autograder (bash). Change them
# here; nothing else in the bundle names a program or a compiler.

# Which of the Lernprogramme the submissions are (lernprogramme-check --list PROGRAM shows its
# cases).
PROGRAM=dlistmenu

# The submission's source files, as patterns relative to its folder, expanded there. '**'
# reaches into subfolders ('**/*.cpp').
SOURCES=('*.cpp')

# The compile line: $CXX "${CXXFLAGS[@]}" -o PROGRAM SOURCES..., run in the submission's folder.
CXX=g++
CXXFLAGS=(-std=c++17 -O2 -Wall -Wextra -pedantic)

# Seconds the compile may take before it counts as failed, and the memory it may use (MiB):
# the compile runs in the checker's sandbox and bounds, as the program's runs do.
COMPILE_TIMEOUT=120
COMPILE_MEMORY=1024

# Where the submission cannot be isolated (an ordinary user without bubblewrap; as root each
# run gets a uid of its own even without it), grading is refused: yes grades anyway.
ALLOW_UNISOLATED=no

# Debian packages the compile line needs beside the checker's own, installed by setup.sh;
# bubblewrap keeps the compile and the runs in a sandbox, where the platform allows one.
PACKAGES=(g++ bubblewrap)

# More options of lernprogramme-check, e.g. (--timeout 5) or a folder of the course's own
# cases shipped in the bundle: (--cases "$AUTOGRADER_ROOT/source/cases").
CHECK_OPTIONS=()
