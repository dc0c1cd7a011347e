#!/usr/bin/env bash
# Builds the Debian package from the build folder and checks it as a user of
# it would: its files (nothing from tests, tools or benchmarks), its
# dependencies from the shared libraries, lintian without errors, and both
# programs run from / out of the unpacked package. Nothing is installed on
# this machine.
#   package_test.sh BUILD_DIR
set -euo pipefail
build=$1
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
fail() { echo "FAIL: $*" >&2; exit 1; }

cpack -G DEB -B "$work/out" --config "$build/CPackConfig.cmake" >"$work/cpack.log" 2>&1 ||
    { cat "$work/cpack.log" >&2; fail "cpack -G DEB failed"; }
debs=("$work"/out/*.deb)
[[ ${#debs[@]} == 1 && -f ${debs[0]} ]] || fail "cpack made no single .deb: ${debs[*]}"
deb=${debs[0]}

files=$(dpkg-deb -c "$deb" | awk '{print $NF}' | grep -v '/$')
bad=$(grep -E '/(tests?|tools?|bench|benchmarks?)(/|_)|_test|_bench|make_(docs|icon)|\.(a|h|cpp|cmake)$' <<<"$files" || true)
[[ -z $bad ]] || fail "the package holds files from tests, tools or benchmarks: $bad"
outside=$(grep -vE '^\./usr/(bin|share)/' <<<"$files" || true)
[[ -z $outside ]] || fail "the package holds files outside /usr/bin and /usr/share: $outside"
[[ $(grep '^\./usr/bin/' <<<"$files" | LC_ALL=C sort | tr '\n' ' ') == "./usr/bin/advert ./usr/bin/invite " ]] ||
    fail "the package's programs are not exactly advert and invite: $(grep '^\./usr/bin/' <<<"$files")"
for f in ./usr/share/vgademos/KALV.MTM ./usr/share/doc/vgademos/copyright ./usr/share/man/man1/invite.1.gz \
         ./usr/share/applications/invite.desktop ./usr/share/icons/hicolor/256x256/apps/advert.png; do
    grep -qx -- "$f" <<<"$files" || fail "the package lacks $f"
done

depends=$(dpkg-deb -f "$deb" Depends)
for library in libsdl2 libxmp libpng; do
    [[ $depends == *"$library"* ]] || fail "the package does not depend on $library: $depends"
done

errors=$(lintian --no-tag-display-limit "$deb" 2>&1 | grep '^E:' || true)
[[ -z $errors ]] || fail "lintian reports errors: $errors"

# Unpacked, the programs find their data from /usr/bin as they would installed.
dpkg-deb -x "$deb" "$work/root"
out=$(cd / && "$work/root/usr/bin/invite" /s1 --headless --frames 10 </dev/null 2>&1) || fail "the packaged invite exited with $?: $out"
[[ $out != *"Nao consegui"* ]] || fail "the packaged invite did not find its music: $out"
(cd / && "$work/root/usr/bin/advert" --headless --frames 10 </dev/null >/dev/null) || fail "the packaged advert failed"
echo "$(basename "$deb"): $(wc -l <<<"$files") files; depends on $depends"
