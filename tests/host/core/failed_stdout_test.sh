#!/usr/bin/env bash
# Console text that cannot be written (standard output on a full device) is
# reported in one line and ends the run with 1, in both programs.
# usage: failed_stdout_test.sh INVITE ADVERT
set -u
invite=$1 advert=$2
empty=$(mktemp -d)
trap 'rm -rf "$empty"' EXIT
status=0
expect_failure() {
  local name=$1; shift
  local err rc
  err=$("$@" 2>&1 >/dev/full)
  rc=$?
  if [ "$rc" -ne 1 ] || [ "$err" != "$name: standard output: cannot write (No space left on device)" ]; then
    echo "FAIL $*: exit $rc, stderr: $err"
    status=1
  fi
}
# invite's loading message, printed long before the end.
expect_failure invite "$invite" --dir "$empty" /s1 --headless --frames 60
# advert's closing banner, printed at the end.
expect_failure advert "$advert" --headless --keys esc@5
# The answers that are all a run prints.
expect_failure invite "$invite" --help
expect_failure advert "$advert" --version
exit $status
