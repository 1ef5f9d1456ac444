#!/usr/bin/env bash
# Packaging check. Installs the release build into a scratch root with DESTDIR and takes it
# away again with the uninstall target, which must leave alone the same paths outside the
# DESTDIR and refuse a manifest that points outside the prefix; builds the Debian package with
# CPack, unpacks it with dpkg -x and checks what is inside: every program with its manual
# pages in English and German (mandoc -T lint, man -l), the documents, lintian (no E: or W:
# line), the hardening of every program (readelf), and the installed lernprogramme-check with
# its installed cases against an installed program; then the autograder bundle (target
# autograder_bundle): the same bytes twice, its files, and its run_autograder grading a
# submission with the unpacked package's checker. Usage: .ci/package.sh [build folder, default
# build/release]. It builds what the package holds first (target programs); without an argument
# it also configures build/release when there is none, as in a fresh clone.
set -euo pipefail
cd "$(dirname "$0")/.."

build=${1:-build/release}
if [[ ! -f $build/CMakeCache.txt ]]; then
  if (($#)); then
    echo "$build is no configured build folder: configure it first (cmake --preset <name>)," \
      "or give no argument to use build/release" >&2
    exit 2
  fi
  echo "-- no build in $build yet: cmake --preset release"
  cmake --preset release >/dev/null
fi
echo "-- cmake --build $build --target programs: what the package holds"
if ! cmake --build "$build" --target programs >"${TMPDIR:-/tmp}/package-build.$$.log" 2>&1; then
  cat "${TMPDIR:-/tmp}/package-build.$$.log"
  rm -f "${TMPDIR:-/tmp}/package-build.$$.log"
  exit 1
fi
rm -f "${TMPDIR:-/tmp}/package-build.$$.log"
package=lernprogramme
golden_program=dlistmenu
checker=lernprogramme-check

scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT

# The programs as the build lists them (add_program), so none is left out of the check.
mapfile -t programs < "$build/programs.txt"
docs=(README.md copyright changelog.gz docs/programs.md docs/web.md docs/checker.md docs/grading.md)

# Fails unless every program with both its manual pages and every document are in the tree
# rooted at $1.
check_tree() {
  local root=$1 missing=0 file
  local files=()
  for program in "${programs[@]}" "$checker"; do
    files+=("usr/bin/$program" "usr/share/man/man1/$program.1.gz"
            "usr/share/man/de/man1/$program.1.gz")
  done
  for program in "${programs[@]}"; do
    files+=("usr/share/$package/cases/$program/full_disk.case")
  done
  for doc in "${docs[@]}"; do
    files+=("usr/share/doc/$package/$doc")
  done
  for file in "${files[@]}"; do
    if [[ ! -f $root/$file ]]; then
      echo "missing: $root/$file"
      missing=1
    fi
  done
  ((missing == 0)) &&
    echo "ok: ${#programs[@]} programs and $checker with their pages (man1, de/man1), the" \
      "programs' cases, ${docs[*]}"
  return $missing
}

# mandoc's lint must be silent at warning level and above, and man must render every page
# without a message (as lintian runs it).
check_man_pages() {
  local root=$1 failed=0 page messages
  for page in "$root"/usr/share/man/man1/*.1.gz "$root"/usr/share/man/de/man1/*.1.gz; do
    messages=$(mandoc -T lint -W warning "$page" 2>&1) || true
    if [[ -n $messages ]]; then
      echo "$messages"
      failed=1
    fi
    if ! messages=$(MANWIDTH=80 man --warnings -E UTF-8 -l "$page" 2>&1 >"$scratch/page.txt") ||
      [[ -n $messages ]] || ! grep -qE '^(NAME|BEZEICHNUNG)$' "$scratch/page.txt"; then
      echo "man -l ${page#"$root"/}: ${messages:-no NAME section rendered}"
      failed=1
    fi
  done
  ((failed == 0)) && echo "ok: mandoc -T lint and man -l of every page"
  return $failed
}

# Every program must be a PIE with full RELRO (GNU_RELRO, BIND_NOW); every compile command
# must carry the hardening flags. The stack protector only guards functions that have arrays
# or take addresses of locals, so it shows in the programs that keep such records.
check_hardening() {
  local root=$1 failed=0 program file dynamic protected=()
  for program in "${programs[@]}"; do
    file=$root/usr/bin/$program
    dynamic=$(readelf -d "$file")
    if ! grep -q 'BIND_NOW' <<<"$dynamic" || ! grep -q 'Flags:.* PIE' <<<"$dynamic" ||
      ! readelf -lW "$file" | grep -q GNU_RELRO; then
      echo "not hardened: $program (needs GNU_RELRO, BIND_NOW and PIE)"
      failed=1
    fi
    readelf --dyn-syms -W "$file" | grep -q '__stack_chk_fail' && protected+=("$program")
  done
  if ((${#protected[@]} == 0)); then
    echo "no program calls __stack_chk_fail: the stack protector is missing"
    failed=1
  fi
  local flags=(-D_FORTIFY_SOURCE=2 -fstack-protector-strong -fstack-clash-protection)
  local commands unflagged
  commands=$(grep '"command":' "$build/compile_commands.json")
  for flag in "${flags[@]}"; do
    unflagged=$(grep -c -v -e " $flag " <<<"$commands" || true)
    if ((unflagged > 0)); then
      echo "$unflagged compile commands in $build lack $flag"
      failed=1
    fi
  done
  ((failed == 0)) &&
    echo "ok: PIE, GNU_RELRO and BIND_NOW in every program; ${flags[*]} in every compile" \
      "command; __stack_chk_fail in ${protected[*]}"
  return $failed
}

# A test prefix of its own, so that the sentinels stand at real paths outside the DESTDIR
# without one of them being a file anything else owns.
uninstall_prefix=/opt/lernprogramme-uninstall-test

# Installs with DESTDIR into the test prefix, puts a sentinel at the real path of every file
# in the manifest, uninstalls with the same DESTDIR: every sentinel must still be there, and
# the DESTDIR hold folders only.
check_uninstall_spares_outside() {
  local root=$scratch/sentinel-root file failed=0
  if [[ -e $uninstall_prefix ]]; then
    echo "$uninstall_prefix exists already; remove it to run the uninstall check"
    return 1
  fi
  trap 'rm -rf "$scratch" "$uninstall_prefix"' EXIT
  DESTDIR=$root cmake --install "$build" --prefix "$uninstall_prefix" >/dev/null
  mapfile -t installed < "$build/install_manifest.txt"
  for file in "${installed[@]}"; do
    mkdir -p "$(dirname "$file")"
    echo sentinel >"$file"
  done
  DESTDIR=$root cmake --build "$build" --target uninstall >/dev/null
  for file in "${installed[@]}"; do
    [[ $(cat "$file" 2>/dev/null) == sentinel ]] || { echo "uninstall removed $file"; failed=1; }
  done
  if [[ -n $(find "$root" ! -type d) ]]; then
    echo "left behind in the DESTDIR by the uninstall target:"
    find "$root" ! -type d
    failed=1
  fi
  rm -rf "$uninstall_prefix"
  ((failed == 0)) &&
    echo "ok: uninstall with DESTDIR spares the ${#installed[@]} same paths outside it"
  return $failed
}

# A manifest that names a path outside the prefix, or one with a "..", or an uninstall without
# the DESTDIR of the install: each is refused before anything is removed.
check_uninstall_refuses() {
  local fake=$scratch/fake-build prefix=$scratch/prefix failed=0 entry destdir
  local cases=("$scratch/outside/file|" "$prefix/../outside/file|" "$prefix/bin/other|$scratch")
  for case in "${cases[@]}"; do
    entry=${case%|*} destdir=${case#*|}
    mkdir -p "$fake" "$prefix/bin" "$scratch/outside"
    echo kept >"$prefix/bin/program"
    echo kept >"$scratch/outside/file"
    printf '%s\n%s\n' "$prefix/bin/program" "$entry" >"$fake/install_manifest.txt"
    printf 'DESTDIR=%s\nprefix=%s\n' "$destdir" "$prefix" >"$fake/install_destination.txt"
    if DESTDIR= cmake -DBUILD_DIR="$fake" -P cmake/Uninstall.cmake >"$scratch/refused.log" 2>&1 ||
      ! grep -q 'Refused, nothing removed' "$scratch/refused.log" ||
      [[ ! -f $prefix/bin/program || ! -f $scratch/outside/file ]]; then
      echo "uninstall did not refuse $entry (installed with DESTDIR '$destdir'):"
      cat "$scratch/refused.log"
      failed=1
    fi
  done
  ((failed == 0)) &&
    echo "ok: uninstall refuses paths outside the prefix, '..' and another DESTDIR"
  return $failed
}

echo "-- cmake --install with DESTDIR, then removed again with the uninstall target"
DESTDIR=$scratch/destdir cmake --install "$build" --prefix /usr >/dev/null
check_tree "$scratch/destdir"
if [[ -e $scratch/destdir/usr/share/lintian ]]; then
  echo "cmake --install put the lintian overrides in place; they belong in the package only"
  exit 1
fi
DESTDIR=$scratch/destdir cmake --build "$build" --target uninstall >/dev/null
if [[ -n $(find "$scratch/destdir" -type f) ]]; then
  echo "left behind by the uninstall target:"
  find "$scratch/destdir" -type f
  exit 1
fi
echo "ok: the uninstall target removes every installed file"
check_uninstall_spares_outside
check_uninstall_refuses

echo "-- cpack -G DEB in the build folder, as the README says"
rm -f "$build/${package}"_*.deb
if ! (cd "$build" && cpack -G DEB) >"$scratch/cpack.log" 2>&1; then
  cat "$scratch/cpack.log"
  exit 1
fi
deb=$(find "$build" -maxdepth 1 -name "${package}_*.deb" -print -quit)
if [[ -z $deb ]]; then
  echo "no ${package}_*.deb was built"
  exit 1
fi
echo "built $deb, sha256 $(sha256sum "$deb" | cut -d' ' -f1)"
dpkg-deb --field "$deb" Package Version Architecture Maintainer Depends
if [[ -z $(dpkg-deb --field "$deb" Depends) ]]; then
  echo "the package names no dependencies: dpkg-shlibdeps found nothing"
  exit 1
fi

echo "-- dpkg -x into a scratch root"
dpkg -x "$deb" "$scratch/root"
check_tree "$scratch/root"

echo "-- manual pages"
check_man_pages "$scratch/root"

echo "-- hardening"
check_hardening "$scratch/root"

echo "-- lintian"
# lintian warns on stderr when it runs as root, as it does in a CI container; that is no
# finding about the package. Its exit status is 2 on an error or warning, 1 when it fails.
if ! lintian --fail-on error,warning --info --display-info --pedantic "$deb" 2>/dev/null; then
  echo "lintian reports errors or warnings, or could not check the package"
  exit 1
fi
echo "ok: lintian reports no error and no warning"

echo "-- the installed $checker, with its installed cases, on the installed $golden_program"
"$scratch/root/usr/bin/$checker" --strict "$golden_program" "$scratch/root/usr/bin/$golden_program" |
  tail -n 1

echo "-- the autograder bundle: built twice, one sha256; its files; run_autograder with the installed $checker"
bundle=$build/$package-autograder-$(dpkg-deb --field "$deb" Version).zip
sums=()
for _ in 1 2; do
  rm -f "$bundle"
  if ! cmake --build "$build" --target autograder_bundle >"$scratch/bundle.log" 2>&1; then
    cat "$scratch/bundle.log"
    exit 1
  fi
  sums+=("$(sha256sum "$bundle" | cut -d' ' -f1)")
done
if [[ ${sums[0]} != "${sums[1]}" ]]; then
  echo "two builds of $bundle differ: ${sums[*]}"
  exit 1
fi
# Unpacked as the platform does, with the modes the zip holds.
python3 - "$bundle" "$deb" "$scratch/autograder/source" <<'PYTHON'
import os, sys, zipfile
bundle, deb, folder = sys.argv[1:]
with zipfile.ZipFile(bundle) as archive:
    names = archive.namelist()
    expected = sorted(["config.sh", "run_autograder", "setup.sh", os.path.basename(deb)])
    if names != expected:
        sys.exit(f"{bundle} holds {names}, not {expected}")
    with open(deb, "rb") as file:
        if archive.read(os.path.basename(deb)) != file.read():
            sys.exit(f"{bundle} holds another {os.path.basename(deb)} than the one built")
    for info in archive.infolist():
        os.chmod(archive.extract(info, folder), (info.external_attr >> 16) & 0o777)
PYTHON
echo "ok: ${bundle##*/} built twice, sha256 ${sums[0]}; it holds the package, config.sh, run_autograder, setup.sh"
# A correct Fakultaet of the bundles' tests, graded with the checker from the package.
echo "PROGRAM=Fakultaet" >>"$scratch/autograder/source/config.sh"
cp -r packaging/tests/submissions/correct "$scratch/autograder/submission"
AUTOGRADER_ROOT=$scratch/autograder PATH=$scratch/root/usr/bin:$PATH \
  "$scratch/autograder/source/run_autograder"
python3 - "$scratch/autograder/results/results.json" <<'PYTHON'
import json, sys
results = json.load(open(sys.argv[1]))
if not results["tests"] or results["score"] != results["max_score"]:
    sys.exit(f"run_autograder on a correct Fakultaet: {results}")
print(f"ok: run_autograder on a correct Fakultaet: {results['score']} of {results['max_score']}")
PYTHON
