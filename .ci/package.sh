#!/usr/bin/env bash
# Packaging check: installs the release build into a scratch root with DESTDIR, builds the
# Debian package with CPack, unpacks it into another scratch root with dpkg -x, checks that
# every program and the README are where they belong, and runs one golden case against the
# installed program. Usage: .ci/package.sh [build folder, default build/release]
set -euo pipefail
cd "$(dirname "$0")/.."

build=${1:-build/release}
package=lernprogramme
golden_program=dlistmenu
golden_case=dlistmenu/tests/every_read.case

scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT

# The programs as the build lists them (add_program), so none is left out of the check.
mapfile -t programs < "$build/programs.txt"

# Fails unless every program and the README are in the tree rooted at $1.
check_tree() {
  local root=$1 missing=0
  for program in "${programs[@]}"; do
    if [[ ! -x $root/usr/bin/$program ]]; then
      echo "missing: $root/usr/bin/$program"
      missing=1
    fi
  done
  if [[ ! -f $root/usr/share/doc/$package/README.md ]]; then
    echo "missing: $root/usr/share/doc/$package/README.md"
    missing=1
  fi
  ((missing == 0)) && echo "ok: ${programs[*]} in usr/bin, README.md in usr/share/doc/$package"
  return $missing
}

echo "-- cmake --install with DESTDIR"
DESTDIR=$scratch/destdir cmake --install "$build" --prefix /usr >/dev/null
check_tree "$scratch/destdir"

echo "-- cpack -G DEB"
if ! cpack -G DEB --config "$build/CPackConfig.cmake" -B "$scratch/cpack" >"$scratch/cpack.log" 2>&1; then
  cat "$scratch/cpack.log"
  exit 1
fi
deb=$(find "$scratch/cpack" -maxdepth 1 -name "${package}_*.deb" -print -quit)
if [[ -z $deb ]]; then
  echo "no ${package}_*.deb was built"
  exit 1
fi
echo "built $(basename "$deb")"
dpkg-deb --field "$deb" Package Version Architecture Depends
if [[ -z $(dpkg-deb --field "$deb" Depends) ]]; then
  echo "the package names no dependencies: dpkg-shlibdeps found nothing"
  exit 1
fi

echo "-- dpkg -x into a scratch root"
dpkg -x "$deb" "$scratch/root"
check_tree "$scratch/root"

echo "-- golden case against the installed $golden_program"
python3 testing/golden.py "$scratch/root/usr/bin/$golden_program" "$golden_case"
