#!/usr/bin/env bash
# Limits and fatal signals leave no temporary file behind and say what
# happened: a file-size limit is an output error, running out of memory one
# line, and a fault signal ends the process by that signal after removing
# the temporary files.
# usage: limits_test.sh INVITE DATA_DIR SANITIZED(0|1)
set -u
invite=$(realpath "$1") data=$(realpath "$2") sanitized=$3
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
status=0
fail() { echo "FAIL $*"; status=1; }
leftovers() { ls -A "$work/out"; }
fresh() { rm -rf "$work/out" && mkdir "$work/out"; }

# A run the limit stops: "EXPECTED_CODE EXPECTED_LINE LIMIT_COMMAND"
limited() {
  local code=$1 line=$2 limit=$3 err rc
  fresh
  # A large extended memory pool: more than the memory limit leaves.
  err=$(cd "$work/out" && bash -c "$limit; exec \"\$0\" --xms 65536 --dir \"\$1\" /s2333 --headless --frames 3000 --trace t.jsonl --wav t.wav" \
        "$invite" "$data" 2>&1 >/dev/null </dev/null)
  rc=$?
  [[ $rc == "$code" ]] || fail "$limit: exit $rc, expected $code: $err"
  [[ $err == "invite: $line" ]] || fail "$limit: said '$err', expected 'invite: $line'"
  [[ -z $(leftovers) ]] || fail "$limit: left $(leftovers)"
}
limited 1 "t.jsonl: cannot write (File too large)" "ulimit -f 100"
# A sanitizer's shadow memory does not fit under an address-space limit.
[[ $sanitized == 1 ]] || limited 1 "out of memory" "ulimit -v 60000"

# A video's libraries that are installed but do not load for want of memory
# are not said to be missing.
if [[ $sanitized != 1 ]]; then
  fresh
  err=$(cd "$work/out" && ulimit -v 100000 && "$invite" --dir "$data" /s1 --headless --frames 3 --record r.mp4 2>&1 >/dev/null </dev/null)
  rc=$?
  [[ $rc == 0 || $rc == 1 ]] || fail "--record under a memory limit: exit $rc: $err"
  [[ $err != *"is not installed"* ]] || fail "--record under a memory limit blames a missing library: $err"
  [[ $rc == 0 || -z $(leftovers) ]] || fail "--record under a memory limit left $(leftovers)"
fi

# Fault signals in the middle of a run that writes its outputs.
for sig in SEGV BUS FPE ILL; do
  fresh
  (cd "$work/out" && ulimit -c 0 && exec "$invite" --dir "$data" /s2333 --headless --frames 10000000 \
      --trace t.jsonl --wav t.wav >/dev/null 2>&1 </dev/null) &
  pid=$!
  for _ in $(seq 600); do [[ $(leftovers | wc -l) == 2 ]] && break; sleep 0.1; done
  [[ $(leftovers | wc -l) == 2 ]] || fail "$sig: the run did not start its outputs: $(leftovers)"
  kill -s "$sig" "$pid"
  wait "$pid" 2>/dev/null
  rc=$?
  [[ $rc == $((128 + $(kill -l "$sig"))) ]] || fail "$sig: exit $rc, expected death by the signal"
  [[ -z $(leftovers) ]] || fail "$sig: left $(leftovers)"
done
exit $status
