"""lernprogramme-check: runs the golden cases of a program against anyone's executable and says,
check by check, what differs and the likely cause.

The library, which starts no process and which a host that runs programs its own way (the web
page, under Pyodide) uses alone: casefile (the case format), case_folders, results (what a run
gave), judge/ (the verdicts), report (the formats) and hosted (the host's way in). The command
line adds what runs programs: runners, sandbox/, class_run and command_line (main), which
python3 -m lernprogramme_check runs.
"""
