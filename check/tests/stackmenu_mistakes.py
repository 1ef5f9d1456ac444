"""Runs the stackmenu named by its second argument as a learner's stackmenu with one typical
mistake, named by the first argument, would behave on the same input:

  crash_on_empty  pops through the null top of an empty stack: killed by SIGSEGV where the
                  right program says the stack is empty;
  loop_at_eof     loops for ever once its input has ended without choice 7;
  latin1          its source saved as Latin-1: every umlaut written as one byte;
  no_ignore       no std::cin.ignore() between reading the choice and std::getline of the
                  name: the name read is the empty rest of the choice's line, as if an empty
                  line followed every line "1";
  unchecked_output  never looks at std::cout's state: on a full device it says nothing and
                  ends with 0, as a textbook program does.

Every other run writes what the right program writes."""

import os
import signal
import subprocess
import sys
import time

mistake, program = sys.argv[1], sys.argv[2]
data = sys.stdin.buffer.read()
fed = data.replace(b"\n1\n", b"\n1\n\n") if mistake == "no_ignore" else data
run = subprocess.run([program], input=fed, capture_output=True)
out = run.stdout
if mistake == "latin1":
    out = out.decode("utf-8").encode("latin-1")
if mistake == "crash_on_empty" and b"Der Stack ist leer." in out:
    sys.stdout.buffer.write(out[:out.index(b"Der Stack ist leer.")])
    sys.stdout.flush()
    signal.signal(signal.SIGSEGV, signal.SIG_DFL)
    os.kill(os.getpid(), signal.SIGSEGV)
if mistake == "unchecked_output":
    try:
        sys.stdout.buffer.write(out)
        sys.stdout.flush()
    except OSError:
        pass
    os._exit(0)
sys.stdout.buffer.write(out)
sys.stderr.buffer.write(run.stderr)
sys.stdout.flush()
if mistake == "loop_at_eof" and data.split()[-1:] != [b"7"]:
    while not sys.stdin.buffer.read(1):  # end of input, again and again
        time.sleep(0.01)
sys.exit(run.returncode)
