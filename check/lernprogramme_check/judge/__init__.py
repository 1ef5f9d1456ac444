"""Judging a run: a case (or a terminal session) and what a run of it gave (results.RunResult)
in, the check's verdict out: what failed, where, and the likely causes.

Pure: no process is run, no file read, no clock looked at, so that any host that can run a
program (the command line, a web page) judges it alike. model.verdict is the way in; the other
modules are its parts: failures (what a finding holds and how it quotes a line), hints (where
two outputs part and the likely cause), faults (a crash, a signal, a run cut at a bound, the
exit status), cases (what a case asks of a run), memcheck (valgrind's findings) and sessions (a
run at a terminal).
"""
