"""The CI templates for learners' repositories: each parses as YAML, publishes the report its
commands write, uses only the two allowed actions pinned to a commit, and its commands, run as
a script in a fresh folder holding a learner's program, build it, check it and write the JUnit
report, failing the job when a check fails."""

import os
import re
import shutil
import subprocess
import unittest
import xml.etree.ElementTree as ET

import yaml

import test_bundles as bundles

TEMPLATES = os.path.join(bundles.PACKAGING, "ci")
ALLOWED_ACTIONS = {"actions/checkout", "actions/upload-artifact"}


def load(name):
    with open(os.path.join(TEMPLATES, name)) as file:
        return yaml.safe_load(file)


class TemplateTest(bundles.Scratch):
    def setUp(self):
        super().setUp()
        self.repo = os.path.join(self.tmp, "repo")

    def learner_repository(self, submission, deb_path):
        shutil.rmtree(self.repo, ignore_errors=True)
        shutil.copytree(os.path.join(bundles.SUBMISSIONS, submission), self.repo)
        bundles.stand_in_deb(os.path.join(self.repo, deb_path))

    def run_script(self, script, variables, shell_options):
        """Runs `script` in the repository with the template's variables, PROGRAM set as a
        project's variable would; returns (status, standard output and error)."""
        env = {**self.env, **{k: str(v) for k, v in variables.items()},
               "PROGRAM": bundles.PROGRAM}
        result = subprocess.run(["bash", *shell_options, "-c", script], cwd=self.repo, env=env,
                                stdout=subprocess.PIPE, stderr=subprocess.STDOUT, text=True,
                                timeout=60)
        return result.returncode, result.stdout

    def gitlab(self, submission):
        job = load("gitlab-ci.yml")["lernprogramme-check"]
        self.learner_repository(submission, job["variables"]["CHECKER_DEB"])
        # The runner joins a job's lines into one script and stops at the first that fails.
        script = "\n".join(job["before_script"] + job["script"])
        status, log = self.run_script(script, job["variables"], ["-e", "-o", "pipefail"])
        return status, job["artifacts"]["reports"]["junit"], log

    def github(self, submission):
        job = load("github-workflow.yml")["jobs"]["check"]
        self.learner_repository(submission, job["env"]["CHECKER_DEB"])
        summary = os.path.join(self.tmp, "summary.md")
        variables = dict(job["env"], GITHUB_STEP_SUMMARY=summary, GITHUB_WORKSPACE=self.repo)
        status, log = 0, ""
        # One shell a step (bash -e, the runner's default); the first failing step ends the
        # job. The checkout is the repository folder itself; the upload is checked below.
        for step in job["steps"]:
            if "run" in step:
                status, output = self.run_script(step["run"], variables, ["-e"])
                log += output
                if status != 0:
                    break
        with open(summary) as file:
            log += file.read()
        upload = next(s for s in job["steps"] if s.get("uses", "").startswith(
            "actions/upload-artifact@"))
        self.assertEqual(upload["if"], "always()")
        return status, upload["with"]["path"], log

    def test_commands_build_check_and_report(self):
        for platform in (self.gitlab, self.github):
            for submission, passes in (("correct", True), ("mistake", False)):
                with self.subTest(platform=platform.__name__, submission=submission):
                    if os.path.exists(self.log):
                        os.remove(self.log)
                    status, report, log = platform(submission)
                    self.assertEqual(status == 0, passes, log)
                    self.assertIn("install -y -qq g++ ./ci/lernprogramme.deb",
                                  self.stand_in_log())
                    suites = ET.parse(os.path.join(self.repo, report)).getroot()
                    cases = suites.findall(".//testcase")
                    failed = {c.get("name") for c in cases if c.find("failure") is not None}
                    self.assertTrue(cases)
                    self.assertEqual(failed, set() if passes else {"table"})
                    if not passes:
                        # The text report, where a learner reads the job's outcome.
                        self.assertIn("FAIL table", log)
                        self.assertIn("expected:", log)

    def test_gitlab_job_publishes_its_report_whatever_the_outcome(self):
        job = load("gitlab-ci.yml")["lernprogramme-check"]
        self.assertEqual(job["artifacts"]["when"], "always")
        self.assertIn(job["artifacts"]["reports"]["junit"], job["artifacts"]["paths"])
        self.assertRegex(job["image"], r"^debian:")

    def test_github_workflow_uses_only_pinned_allowed_actions(self):
        workflow = load("github-workflow.yml")
        # YAML 1.1 reads the key "on" as true.
        self.assertIn("push", workflow.get("on", workflow.get(True)))
        self.assertEqual(workflow["permissions"], {"contents": "read"})
        steps = [s for job in workflow["jobs"].values() for s in job["steps"]]
        for step in steps:
            if "uses" in step:
                action, _, ref = step["uses"].partition("@")
                self.assertIn(action, ALLOWED_ACTIONS)
                self.assertRegex(ref, r"^[0-9a-f]{40}$")
            else:
                # An expression in a command is pasted into the shell unquoted: values go in
                # through env instead.
                self.assertNotIn("${{", step["run"])
        with open(os.path.join(TEMPLATES, "github-workflow.yml")) as file:
            pinned = re.findall(r"uses: \S+@[0-9a-f]{40} # v\d+\.\d+\.\d+$", file.read(), re.M)
        self.assertEqual(len(pinned), sum("uses" in s for s in steps),
                         "each pinned action names its release in a comment")


if __name__ == "__main__":
    unittest.main()
