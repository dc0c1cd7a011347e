#!/usr/bin/env bash
# The node program on the signals that end a process ends as the native one
# does: exit 128 + signal with its outputs finished (whole trace lines, a WAV
# whose header counts its data), and no temporary file left; also when the
# signal comes while it waits for input.
# usage: node_signals_test.sh NODE_DIR DATA_DIR
set -u
node_dir=$(realpath "$1") data=$(realpath "$2")
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
status=0
fail() { echo "FAIL $*"; status=1; }

# Every signal whose default ends a process, as the native run takes it
# (SIGUSR1 without node's debugger).
for sig in INT TERM HUP QUIT ALRM USR1 USR2 ABRT; do
  out=$work/$sig && mkdir "$out"
  (cd "$out" && exec node "$node_dir/invite.js" --dir "$data" /s2333 --headless --frames 100000000 \
      --trace t.jsonl --wav t.wav >/dev/null 2>"$work/$sig.err" </dev/null) &
  pid=$!
  # Until the run is well into its frames.
  for _ in $(seq 300); do
    [[ $(find "$out" -name '.t.jsonl.partial-*' -size +100k | wc -l) == 1 ]] && break
    sleep 0.1
  done
  kill -s "$sig" "$pid"
  wait "$pid"
  rc=$?
  [[ $rc == $((128 + $(kill -l "$sig"))) ]] || fail "$sig: exit $rc"
  [[ -z $(find "$out" -name '.*partial*') ]] || fail "$sig: left $(ls -A "$out")"
  [[ ! -s $work/$sig.err ]] || fail "$sig: said $(head -c 300 "$work/$sig.err")"
  [[ -s $out/t.jsonl ]] && tail -n 1 "$out/t.jsonl" | python3 -c 'import json, sys; json.loads(sys.stdin.read())' ||
    fail "$sig: the trace is missing or its last line is cut"
  python3 - "$out/t.wav" <<'PY' || fail "$sig: the WAV's header does not count its data"
import os, struct, sys
with open(sys.argv[1], "rb") as f:
    head = f.read(44)
assert head[:4] == b"RIFF" and struct.unpack("<I", head[40:44])[0] == os.path.getsize(sys.argv[1]) - 44
PY
done

# Waiting in the menu for a key that does not come: ended all the same.
out=$work/menu && mkdir "$out"
(sleep 60 | (cd "$out" && exec node "$node_dir/invite.js" --dir "$data" --headless --trace t.jsonl --wav t.wav >/dev/null 2>&1)) &
for _ in $(seq 300); do
  pid=$(pgrep -n -f "node $node_dir/invite.js --dir $data --headless --trace t.jsonl") && [[ -n $(find "$out" -name '.*partial*') ]] && break
  sleep 0.1
done
[[ -n $pid ]] || fail "menu: the run did not start"
kill -s TERM "$pid"
for _ in $(seq 100); do kill -0 "$pid" 2>/dev/null || break; sleep 0.1; done
kill -0 "$pid" 2>/dev/null && fail "menu: still running 10 s after SIGTERM"
[[ -z $(find "$out" -name '.*partial*') ]] || fail "menu: left $(ls -A "$out")"
exit $status
