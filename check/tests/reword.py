"""Runs the program named by its argument as another implementation would behave: the same
standard output, but its own words on standard error and exit status 2 for 1."""

import subprocess
import sys

run = subprocess.run(sys.argv[1:], stderr=subprocess.PIPE)
if run.stderr:
    sys.stderr.write("Fehler: so geht das nicht\n")
sys.exit(2 if run.returncode == 1 else run.returncode)
