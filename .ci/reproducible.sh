#!/usr/bin/env bash
# Reproducibility and source archive check. Builds the Debian package three times from the
# commit checked out here, each in its own folder at another path and another time: from a
# fresh clone, from a second clone made later under another umask, and from the source
# archive that the first clone's package_source makes, unpacked without git. All three must
# have the same sha256. The source archive must hold exactly the files git tracks, under one
# folder lernprogramme-<version>/. Usage: .ci/reproducible.sh [build folder of this checkout,
# default build/release, whose package must match too when the checkout has no changes]
set -euo pipefail
cd "$(dirname "$0")/.."

readme_build=${1:-build/release}
package=lernprogramme

scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT

# Builds the package in the source folder $1 as the README says, with the tests left out to
# save time (they change no installed file); prints the package's path.
build_package() (
  cd "$1"
  cmake --preset release -DBUILD_TESTING=OFF >/dev/null
  cmake --build --preset release >/dev/null
  cd build/release
  cpack -G DEB >cpack.log 2>&1 || { cat cpack.log >&2; exit 1; }
  echo "$PWD/$(ls "${package}"_*.deb)"
)

echo "-- package from a fresh clone"
git clone -q . "$scratch/first"
first=$(build_package "$scratch/first")

echo "-- source archive of that clone (package_source)"
(cd "$scratch/first/build/release" && cpack --config CPackSourceConfig.cmake >/dev/null)
archive=$(ls "$scratch/first/build/release/${package}"-*.tar.gz)
folder=$(basename "$archive" .tar.gz)
tar -tzf "$archive" | grep -v '/$' | sort >"$scratch/archive.list"
git -C "$scratch/first" ls-files | sed "s|^|$folder/|" | sort >"$scratch/tracked.list"
if ! diff -u "$scratch/tracked.list" "$scratch/archive.list"; then
  echo "the source archive differs from the tracked files (- tracked only, + archive only)"
  exit 1
fi
echo "ok: $(basename "$archive") holds the $(wc -l <"$scratch/tracked.list") tracked files" \
  "under $folder/"

echo "-- package from a second clone, later, at another path, under umask 027"
(umask 027 && git clone -q . "$scratch/second clone/of the same commit")
second=$(umask 027 && build_package "$scratch/second clone/of the same commit")

echo "-- package from the source archive, unpacked without git"
mkdir "$scratch/unpacked"
tar -xzf "$archive" -C "$scratch/unpacked"
third=$(build_package "$scratch/unpacked/$folder")

sha() { sha256sum "$1" | cut -d' ' -f1; }
printf '%s  %s\n' "$(sha "$first")" "first clone" "$(sha "$second")" "second clone" \
  "$(sha "$third")" "source archive"
if [[ $(sha "$first") != "$(sha "$second")" || $(sha "$first") != "$(sha "$third")" ]]; then
  echo "the packages differ; diffoscope (Debian package diffoscope) shows where"
  exit 1
fi
echo "ok: the three packages are byte for byte the same"

readme_deb=$(ls "$readme_build/${package}"_*.deb 2>/dev/null || true)
if [[ -n $readme_deb && -z $(git status --porcelain) ]]; then
  if [[ $(sha "$readme_deb") != "$(sha "$first")" ]]; then
    echo "$readme_deb, built from this unchanged checkout, differs from the clones' package"
    exit 1
  fi
  echo "ok: $readme_deb is the same package"
fi
