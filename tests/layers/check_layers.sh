#!/usr/bin/env bash
# Fails, naming the file and line, when a source file includes a header of a
# layer it may not use. The table below is the layering: a folder and the
# folders it may include from. A program's main.cpp may include the host's
# entry as well; nothing outside host/sdl/ includes SDL. A source file in a
# folder that the table does not name is an error too, so that a new folder
# gets its place in the layering. Each folder of host/ is one library.
#   check_layers.sh [ROOT]   (default: the source tree this script is in)
set -euo pipefail
root=${1:-$(cd "$(dirname "$0")/../.." && pwd)}

# folder: folders it may include from (its own always)
layers=(
  "pc:"
  "host/cli:pc"
  "host/outputs:host/cli pc"
  "host/core:host/outputs host/cli pc"
  "host/posix:host/core host/outputs host/cli pc"
  "host/sdl:host/posix host/core host/outputs host/cli pc"
  "host/web/node:host/posix host/core host/outputs host/cli pc"
  "host/web/page:host/core host/outputs host/cli pc"
  "advert:pc"
  "invite/extender:pc"
  "invite/music:invite/extender pc"
  "invite/assets:"
  "invite/services:invite/music invite/extender pc"
  "invite/visuals:invite/services pc"
  "invite/sequence:invite/visuals invite/services invite/music invite/extender invite/assets pc"
)
# The one folder whose files may include SDL.
sdl_folder=host/sdl
# A program's main sees the entry of the host as well.
mains=(advert/main.cpp invite/sequence/main.cpp)
run_entry=host/core/run.h

allowed_for() {  # prints the folders that `file` may include from
  local file=$1 entry folder
  for entry in "${layers[@]}"; do
    folder=${entry%%:*}
    if [[ $file == "$folder"/* ]]; then
      echo "$folder ${entry#*:}"
      return
    fi
  done
}

status=0
cd "$root"

while IFS= read -r file; do
  allowed=$(allowed_for "$file")
  if [[ -z $allowed ]]; then
    echo "$file: in no layer: add its folder to the table in tests/layers/check_layers.sh"
    status=1
    continue
  fi
  is_main=0
  for main in "${mains[@]}"; do [[ $file == "$main" ]] && is_main=1; done
  line_number=0
  while IFS= read -r line; do
    line_number=$((line_number + 1))
    if [[ $line =~ ^[[:space:]]*#[[:space:]]*include[[:space:]]*\<SDL ]]; then
      if [[ $file != "$sdl_folder"/* ]]; then
        echo "$file:$line_number: includes SDL, which only $sdl_folder/ may use"
        status=1
      fi
      continue
    fi
    [[ $line =~ ^[[:space:]]*#[[:space:]]*include[[:space:]]*\"([^\"]+)\" ]] || continue
    header=${BASH_REMATCH[1]}
    [[ $header == */* ]] || continue  # beside the file itself
    ok=0
    for folder in $allowed; do
      [[ $header == "$folder"/* && ${header#"$folder"/} != */* ]] && ok=1
    done
    [[ $is_main == 1 && $header == "$run_entry" ]] && ok=1
    if [[ $ok == 0 ]]; then
      echo "$file:$line_number: includes $header, but ${allowed%% *}/ may include only from: $(printf '%s/ ' $allowed | sed 's/ $//')"
      status=1
    fi
  done < "$file"
done < <(find pc host advert invite -type f \( -name '*.h' -o -name '*.cpp' \) 2>/dev/null | sort)
exit $status
