#!/usr/bin/env bash
# Runs once, as root, when the grading platform builds the image from this bundle: installs the
# lernprogramme package shipped beside this script, with its dependencies from the
# distribution, and the compiler of the course's compile line (config.sh). apt-get resolves a
# local .deb's dependencies like any other package's; the package's recommendations come too.
set -euo pipefail
here=$(dirname "$(readlink -f "$0")")
export AUTOGRADER_ROOT=${AUTOGRADER_ROOT:-/autograder}
# shellcheck source=config.sh
source "$here/config.sh"

shopt -s nullglob
debs=("$here"/lernprogramme_*.deb)
if ((${#debs[@]} != 1)); then
  echo "setup.sh: expected one lernprogramme_*.deb beside it in $here, found ${#debs[@]}" >&2
  exit 1
fi

export DEBIAN_FRONTEND=noninteractive
apt-get update -qq
apt-get install -y -qq "${debs[0]}" "${PACKAGES[@]}"

# The image is no use if the checker cannot run this program's cases.
lernprogramme-check --list "$PROGRAM" "${CHECK_OPTIONS[@]}" >/dev/null
echo "setup.sh: lernprogramme-check is ready for $PROGRAM"
