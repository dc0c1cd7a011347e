#!/usr/bin/env bash
# Fails, naming the file and line, when a source file includes a header of a
# layer it may not use. The table below is the layering: a folder and the
# folders it may include from. A program's main.cpp may include the host's
# run loop as well; nothing outside host/ includes SDL. A source file in a
# folder that the table does not name is an error too, so that a new folder
# gets its place in the layering. Within host/, the SDL-free core keeps to
# itself (see below).
#   check_layers.sh [ROOT]   (default: the source tree this script is in)
set -euo pipefail
root=${1:-$(cd "$(dirname "$0")/../.." && pwd)}

# folder: folders it may include from (its own always)
layers=(
  "pc:"
  "host:pc"
  "advert:pc"
  "invite/extender:pc"
  "invite/music:invite/extender pc"
  "invite/assets:"
  "invite/services:invite/music invite/extender pc"
  "invite/visuals:invite/services pc"
  "invite/sequence:invite/visuals invite/services invite/music invite/extender invite/assets pc"
)
mains=(advert/main.cpp invite/sequence/main.cpp)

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

# host_core is the part of the host that knows no SDL, so that a second host
# (a web page) builds it as it is: the files of its source list in
# host/CMakeLists.txt and their headers. They include neither SDL nor a header
# of the host library's own files (window, audio, terminal, ...).
sources_of() {  # the file stems that add_library($1 ...) in host/CMakeLists.txt lists
  [[ -f host/CMakeLists.txt ]] || return 0
  awk -v start="add_library($1 " 'index($0, start) == 1 { on = 1 } on { print } on && /\)/ { exit }' host/CMakeLists.txt |
    { grep -o '[A-Za-z0-9_]*\.cpp' || true; } | sed 's/\.cpp$//'
}
core_files=" $(sources_of host_core | tr '\n' ' ')"
host_files=" $(sources_of host | tr '\n' ' ')"
if [[ -f host/CMakeLists.txt && ( $core_files == " " || $host_files == " " ) ]]; then
  echo "host/CMakeLists.txt: no source list of host_core or host found for the check"
  status=1
fi
while IFS= read -r file; do
  allowed=$(allowed_for "$file")
  if [[ -z $allowed ]]; then
    echo "$file: in no layer: add its folder to the table in tests/layers/check_layers.sh"
    status=1
    continue
  fi
  is_main=0
  for main in "${mains[@]}"; do [[ $file == "$main" ]] && is_main=1; done
  in_core=0
  if [[ $file == host/* ]]; then
    stem=${file#host/}
    [[ $core_files == *" ${stem%.*} "* ]] && in_core=1
  fi
  line_number=0
  while IFS= read -r line; do
    line_number=$((line_number + 1))
    if [[ $line =~ ^[[:space:]]*#[[:space:]]*include[[:space:]]*\<SDL ]] && [[ $file != host/* ]]; then
      echo "$file:$line_number: includes SDL, which only host/ may use"
      status=1
      continue
    fi
    if [[ $line =~ ^[[:space:]]*#[[:space:]]*include[[:space:]]*\<SDL ]] && [[ $in_core == 1 ]]; then
      echo "$file:$line_number: includes SDL, which host_core may not use"
      status=1
      continue
    fi
    [[ $line =~ ^[[:space:]]*#[[:space:]]*include[[:space:]]*\"([^\"]+)\" ]] || continue
    header=${BASH_REMATCH[1]}
    if [[ $in_core == 1 ]]; then
      included=${header#host/}
      if [[ $included == "${header##*/}" && $host_files == *" ${included%.h} "* ]]; then
        echo "$file:$line_number: includes $header, a header of the host library, which host_core may not use"
        status=1
        continue
      fi
    fi
    [[ $header == */* ]] || continue  # beside the file itself
    ok=0
    for folder in $allowed; do
      [[ $header == "$folder"/* ]] && ok=1
    done
    [[ $is_main == 1 && $header == host/run.h ]] && ok=1
    if [[ $ok == 0 ]]; then
      echo "$file:$line_number: includes $header, but ${allowed%% *}/ may include only from: $(printf '%s/ ' $allowed | sed 's/ $//')"
      status=1
    fi
  done < "$file"
done < <(find pc host advert invite -type f \( -name '*.h' -o -name '*.cpp' \) 2>/dev/null | sort)
exit $status
