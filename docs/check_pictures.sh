#!/usr/bin/env bash
# Run after `cmake --workflow --preset docs`: fails when the redrawn pictures differ from the
# committed ones, printing what changed. The .dot files are drawn anew on every run; an .svg is
# rendered anew only when its .dot changed (each .svg records the SHA-256 of the .dot it was
# drawn from), so the check holds on any Graphviz version and whatever dot's own layout varies.
set -euo pipefail
cd "$(dirname "$0")/.."

changes=$(git status --porcelain docs/)
if [[ -n "$changes" ]]; then
  echo "docs/ is not what the docs preset draws; commit the redrawn pictures:"
  echo "$changes"
  git --no-pager diff --stat -- docs/
  git --no-pager diff -- 'docs/*.dot' | head -200
  exit 1
fi
echo "docs/pictures/ is up to date"
