"""Runs the program its arguments name with the terminal's echo turned off, as a learner's
program that hides what is typed leaves the terminal."""

import os
import sys
import termios

attributes = termios.tcgetattr(0)
attributes[3] &= ~termios.ECHO
termios.tcsetattr(0, termios.TCSANOW, attributes)
os.execv(sys.argv[1], sys.argv[1:])
