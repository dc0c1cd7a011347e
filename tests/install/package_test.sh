#!/usr/bin/env bash
# Builds the Debian package from the build folder and checks it as a user of
# it would: its files (nothing from tests, tools or benchmarks), its
# dependencies from the shared libraries, lintian without errors, both
# programs run from / out of the unpacked package, and then a real
# `apt-get install ./x.deb` whose programs run from / before it is purged
# again. The install needs root (or sudo without a password) and a machine
# without the package already on it; otherwise that part is skipped (77).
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

# The description as dpkg shows it: no list separator of the build's, and
# every line after the summary indented alike, by one space.
description=$(dpkg-deb -f "$deb" Description)
[[ $description != *";"* ]] || fail "the package's description holds a stray ';': $description"
uneven=$(tail -n +2 <<<"$description" | grep -vE '^ [^ ]' || true)
[[ -z $uneven ]] || fail "the package's description has uneven lines: $uneven"
[[ $(dpkg-deb -f "$deb" Suggests) == *bash-completion* ]] || fail "the package does not suggest bash-completion"

errors=$(lintian --tag-display-limit 0 "$deb" 2>&1 | grep '^E:' || true)
[[ -z $errors ]] || fail "lintian reports errors: $errors"

# Unpacked, the programs find their data from /usr/bin as they would installed.
dpkg-deb -x "$deb" "$work/root"
out=$(cd / && "$work/root/usr/bin/invite" /s1 --headless --frames 10 </dev/null 2>&1) || fail "the packaged invite exited with $?: $out"
[[ $out != *"Nao consegui"* ]] || fail "the packaged invite did not find its music: $out"
(cd / && "$work/root/usr/bin/advert" --headless --frames 10 </dev/null >/dev/null) || fail "the packaged advert failed"
echo "$(basename "$deb"): $(wc -l <<<"$files") files; depends on $depends"

# The real install. One package test at a time on a machine: the lock keeps
# two builds from installing over or purging each other's package. The mark
# tells a package left by a test that was killed from one the user installed.
sudo=()
if [[ $(id -u) != 0 ]]; then
    sudo -n true 2>/dev/null || { echo "skipped the install: neither root nor sudo without a password"; exit 77; }
    sudo=(sudo -n)
fi
exec 9>/tmp/vgademos-package-test.lock
flock -w 240 9 || fail "another package test held the install lock too long"
mark=/var/tmp/vgademos-package-test.installed
if [[ ! -e $mark ]] && dpkg-query -W -f='${Status}' vgademos 2>/dev/null | grep -q "install ok installed"; then
    echo "skipped the install: vgademos is installed on this machine already"
    exit 77
fi
apt=("${sudo[@]}" env DEBIAN_FRONTEND=noninteractive apt-get -o DPkg::Lock::Timeout=120 -y -q --no-install-recommends)
trap '"${apt[@]}" purge vgademos >/dev/null 2>&1 && rm -f "$mark"; rm -rf "$work"' EXIT
touch "$mark"
chmod 755 "$work" "$work/out"  # apt reads a local package as its own user
"${apt[@]}" install "$deb" >"$work/apt.log" 2>&1 || { cat "$work/apt.log" >&2; fail "apt-get install $deb failed"; }
[[ $(command -v invite) == /usr/bin/invite ]] || fail "installed, invite is not /usr/bin/invite but '$(command -v invite)'"
out=$(cd / && invite /s1 --headless --frames 10 </dev/null 2>&1) || fail "the installed invite exited with $?: $out"
[[ $out != *"Nao consegui"* ]] || fail "the installed invite did not find its music: $out"
(cd / && advert --headless --frames 10 </dev/null >/dev/null) || fail "the installed advert failed"
"${apt[@]}" purge vgademos >"$work/apt.log" 2>&1 || { cat "$work/apt.log" >&2; fail "apt-get purge vgademos failed"; }
[[ ! -e /usr/bin/invite && ! -e /usr/share/vgademos ]] || fail "apt-get purge left the programs or their data behind"
rm -f "$mark"
echo "installed with apt-get, ran from / and purged"
