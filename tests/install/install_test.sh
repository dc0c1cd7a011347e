#!/usr/bin/env bash
# Installs the build into a temporary prefix, as a user would, and checks
# what lands there: exactly the expected files, both programs running from
# another folder (and after the whole tree is moved), manual pages that render
# without warnings and list what --help lists, desktop entries that validate
# and start the programs in a window, icons of every size, and a bash
# completion that completes.
#   install_test.sh BUILD_DIR
set -euo pipefail
build=$1
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
prefix=$work/prefix
fail() { echo "FAIL: $*" >&2; exit 1; }

cmake --install "$build" --prefix "$prefix" >/dev/null

# Exactly these files, and nothing from tests, tools or benchmarks.
expected=$(cat <<'LIST'
bin/advert
bin/invite
share/applications/advert.desktop
share/applications/invite.desktop
share/bash-completion/completions/advert
share/bash-completion/completions/invite
share/doc/vgademos/LICENSE
share/doc/vgademos/README.md
share/doc/vgademos/changelog.gz
share/doc/vgademos/copyright
share/icons/hicolor/128x128/apps/advert.png
share/icons/hicolor/128x128/apps/invite.png
share/icons/hicolor/16x16/apps/advert.png
share/icons/hicolor/16x16/apps/invite.png
share/icons/hicolor/24x24/apps/advert.png
share/icons/hicolor/24x24/apps/invite.png
share/icons/hicolor/256x256/apps/advert.png
share/icons/hicolor/256x256/apps/invite.png
share/icons/hicolor/32x32/apps/advert.png
share/icons/hicolor/32x32/apps/invite.png
share/icons/hicolor/48x48/apps/advert.png
share/icons/hicolor/48x48/apps/invite.png
share/icons/hicolor/64x64/apps/advert.png
share/icons/hicolor/64x64/apps/invite.png
share/icons/hicolor/scalable/apps/advert.svg
share/icons/hicolor/scalable/apps/invite.svg
share/man/man1/advert.1.gz
share/man/man1/invite.1.gz
share/vgademos/KALV.MTM
LIST
)
diff -u <(echo "$expected") <(cd "$prefix" && find . -type f -o -type l | sed 's|^\./||' | LC_ALL=C sort) ||
    fail "the prefix holds other files than expected (+ installed, - missing)"

# The installed programs, started from a folder that holds nothing of theirs.
# The intro's menu would show "Nao consegui abrir o arquivo" without its music.
runs_from_elsewhere() {  # BIN_DIR WHAT
    local bin=$1 what=$2 out
    mkdir -p "$work/elsewhere"
    out=$(cd "$work/elsewhere" && "$bin/invite" /s1 --headless --frames 10 </dev/null 2>&1) ||
        fail "$what: invite /s1 exited with $?: $out"
    [[ $out != *"Nao consegui"* ]] || fail "$what: invite did not find its music: $out"
    out=$(cd "$work/elsewhere" && "$bin/advert" --headless --frames 10 </dev/null 2>&1) ||
        fail "$what: advert exited with $?: $out"
}
runs_from_elsewhere "$prefix/bin" "installed"
# An ordinary user runs root's installed copy: the intro opens its music for
# reading and writing, which the host grants only for reading.
if [[ $(id -u) == 0 ]]; then
    chmod 755 "$work"
    out=$(cd / && setpriv --reuid=65534 --regid=65534 --clear-groups \
        "$prefix/bin/invite" /s1 --headless --frames 10 </dev/null 2>&1) ||
        fail "invite as an unprivileged user exited with $?: $out"
    [[ $out != *"Nao consegui"* ]] || fail "invite as an unprivileged user could not open its music: $out"
fi
ln -s "$prefix/bin/invite" "$work/elsewhere/invite-link"
(cd / && "$work/elsewhere/invite-link" /s1 --headless --frames 10 </dev/null | grep -q "Nao consegui") &&
    fail "invite started through a symbolic link did not find its music"
mv "$prefix" "$work/moved"
runs_from_elsewhere "$work/moved/bin" "moved tree"
mv "$work/moved" "$prefix"
# --dir still overrides: a folder without the music makes the intro say so.
mkdir -p "$work/empty"
"$prefix/bin/invite" --dir "$work/empty" /s1 --headless --frames 10 </dev/null | grep -q "Nao consegui" ||
    fail "invite --dir did not override the installed data"

# Manual pages: render without warnings, carry their sections, and list the
# options that --help lists, in the same order.
for program in advert invite; do
    page=$prefix/share/man/man1/$program.1.gz
    warnings=$(zcat "$page" | groff -ww -z -man -Tutf8 2>&1) || fail "$program.1: groff failed: $warnings"
    [[ -z $warnings ]] || fail "$program.1: groff warns: $warnings"
    warnings=$(LC_ALL=C.UTF-8 MANWIDTH=80 man --warnings=w -l "$page" 2>&1 >/dev/null) || fail "$program.1: man -l failed"
    [[ -z $warnings ]] || fail "$program.1: man -l warns: $warnings"
    lexgrog "$page" >/dev/null || fail "$program.1: lexgrog finds no NAME line"
    rendered=$(LC_ALL=C.UTF-8 MANWIDTH=80 man -l "$page" 2>/dev/null | col -b)
    for section in NAME SYNOPSIS DESCRIPTION OPTIONS KEYS FILES "EXIT STATUS" EXAMPLES; do
        grep -qx "$section" <<<"$rendered" || fail "$program.1 has no $section section"
    done
    from_help=$("$prefix/bin/$program" --help | grep -oE '^  --[a-z-]+' | sed 's/^ *//')
    from_manual=$(sed -n '/^OPTIONS$/,/^[A-Z]/p' <<<"$rendered" | grep -oE '^       --[a-z-]+' | sed 's/^ *//')
    [[ -n $from_help ]] || fail "$program --help lists no options"
    diff -u <(echo "$from_help") <(echo "$from_manual") || fail "$program: --help and the manual list different options"
done

# Desktop entries and their icons. A desktop start runs the entry's command
# from the installed tree in a window under a virtual X server, with nothing
# on standard input: the intro's menu is then in the window.
# The session bus library SDL opens keeps an allocation to the end; a
# sanitizer build would count it as the program's leak.
printf 'leak:libdbus-1.so\n' >"$work/lsan_window.supp"
window_lsan=${LSAN_OPTIONS:+$LSAN_OPTIONS:}suppressions=$work/lsan_window.supp
for program in advert invite; do
    entry=$prefix/share/applications/$program.desktop
    desktop-file-validate "$entry" || fail "$program.desktop does not validate"
    read -ra command <<<"$(sed -n 's/^Exec=//p' "$entry")"
    [[ ${command[0]} == "$program" ]] || fail "$program.desktop starts '${command[0]}'"
    (cd "$work/elsewhere" && PATH=$prefix/bin:$PATH SDL_AUDIODRIVER=dummy LSAN_OPTIONS=$window_lsan \
        xvfb-run -a "${command[@]}" --frames 60 </dev/null >/dev/null 2>"$work/desktop.log") ||
        fail "$program started as its desktop entry says failed: $(cat "$work/desktop.log")"
    for size in 16 24 32 48 64 128 256; do
        icon=$prefix/share/icons/hicolor/${size}x${size}/apps/$program.png
        [[ $(file -b "$icon") == "PNG image data, $size x $size, 8-bit/color RGBA"* ]] ||
            fail "$icon is not a $size x $size PNG: $(file -b "$icon")"
    done
    icon=$prefix/share/icons/hicolor/scalable/apps/$program.svg
    [[ $(file -b "$icon") == "SVG Scalable Vector Graphics image"* ]] || fail "$icon is not an SVG: $(file -b "$icon")"
done

# The completion: options, the choices of --console, folders for --dir.
completes() {  # PROGRAM WORD... : prints the completions of the last word
    bash -c 'source "$1"; shift; COMP_WORDS=("$@"); COMP_CWORD=$(($# - 1)); "_$1"; printf "%s\n" "${COMPREPLY[@]}"' \
        _ "$prefix/share/bash-completion/completions/$1" "$@"
}
[[ $(completes invite --cons) == --console ]] || fail "completion of --cons: $(completes invite --cons)"
[[ $(completes invite --xm) == --xms ]] || fail "invite's completion lacks --xms"
[[ -z $(completes advert --xm) ]] || fail "advert's completion offers --xms"
[[ $(completes advert --console w) == window ]] || fail "completion of --console w"
mkdir -p "$work/comp/folder_a" && touch "$work/comp/file_a"
[[ $(cd "$work/comp" && completes invite --dir "") == folder_a ]] || fail "completion of --dir offers more than folders"
# --opt=value, with the words as bash splits them at "=": "--console=" is
# (--console =), "--console=w" is (--console = w).
[[ $(completes advert --console = | tr '\n' ' ') == "window terminal " ]] ||
    fail "completion of --console=: $(completes advert --console =)"
[[ $(completes advert --color = al) == always ]] || fail "completion of --color=al: $(completes advert --color = al)"
[[ $(cd "$work/comp" && completes invite --dir =) == folder_a ]] || fail "completion of --dir= offers more than folders"
[[ $(cd "$work/comp" && completes invite --dir = fol) == folder_a ]] || fail "completion of --dir=fol"
[[ -z $(completes invite /s1 =) ]] || fail "a lone = in the DOS command line is completed"
echo "installed, ran and checked"
