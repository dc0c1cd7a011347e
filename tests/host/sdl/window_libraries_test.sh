#!/usr/bin/env bash
# The programs as built: a headless run never loads SDL2 or libX11; a run in
# a window (on an Xvfb of the test's own) loads them when the window opens,
# with the audio device too, and shows the same frames as a headless run.
#   window_libraries_test.sh INVITE DATA_DIR
set -euo pipefail
invite=$1 data=$2
work=$(mktemp -d)
xvfb_pid=
cleanup() {
  [[ -n $xvfb_pid ]] && kill "$xvfb_pid" 2>/dev/null && wait "$xvfb_pid" 2>/dev/null || true
  rm -rf "$work"
}
trap cleanup EXIT
fail() { echo "FAIL: $*" >&2; exit 1; }

# The loader names every library it opens, linked or dlopen'ed.
LD_DEBUG=files "$invite" --dir "$data" /s2213 --headless --frames 60 --screenshot "50:$work/headless.png" \
  </dev/null >/dev/null 2>"$work/headless.log" || fail "the headless run exited with $?"
grep -q 'file=libpng16' "$work/headless.log" || fail "LD_DEBUG named no library: $(head -3 "$work/headless.log")"
if grep -E 'file=lib(SDL2|X11)' "$work/headless.log" >&2; then fail "a headless run loaded SDL2 or libX11"; fi

command -v Xvfb >/dev/null || fail "Xvfb is missing (scripts/install-deps installs it)"
# A display number chosen here, one server starting at a time across checkouts
# (a server's own search for a free number takes over the sockets it passes).
exec 9>/tmp/.vgademos-xvfb.lock
flock 9
number=$((100 + $$ % 800))
while [[ -e /tmp/.X$number-lock ]]; do number=$((number + 1)); done
Xvfb ":$number" -screen 0 1280x1024x24 -nolisten tcp >"$work/xvfb.log" 2>&1 &
xvfb_pid=$!
for _ in $(seq 250); do [[ -e /tmp/.X11-unix/X$number ]] && break; sleep 0.02; done
flock -u 9
[[ -e /tmp/.X11-unix/X$number ]] || fail "Xvfb did not start: $(cat "$work/xvfb.log")"

# Under LeakSanitizer, the leak D-Bus leaves in every process that opens it
# is not this program's.
DISPLAY=:$number WAYLAND_DISPLAY= SDL_AUDIODRIVER=dummy LD_DEBUG=files \
  LSAN_OPTIONS=${LSAN_OPTIONS:+$LSAN_OPTIONS:}suppressions=$(dirname "$0")/window_libraries.lsan \
  "$invite" --dir "$data" /s2213 --frames 60 --screenshot "50:$work/window.png" \
  </dev/null >/dev/null 2>"$work/window.log" || fail "the run in a window exited with $?: $(grep -v 'file=\|^ *[0-9]*:' "$work/window.log")"
grep -q 'file=libSDL2' "$work/window.log" || fail "the run in a window did not load SDL2"
grep -q 'file=libX11' "$work/window.log" || fail "the run in a window did not load libX11"
cmp -s "$work/headless.png" "$work/window.png" || fail "frame 50 in a window differs from the headless run's"
echo "1 passed, 0 failed"
