"""A program that does none of the exercise's work, whatever it is given: with "prompt" it
writes the prompt named by its second argument, an error line, and ends with 1; with "stderr"
only the error line. Its last argument, the executable it stands in front of, is not run."""

import sys

mode, prompt = sys.argv[1], sys.argv[2]
sys.stdin.buffer.read()
if mode == "prompt":
    sys.stdout.write(prompt)
    sys.stdout.flush()
sys.stderr.write("Fehler\n")
sys.exit(1)
