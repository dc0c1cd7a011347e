#!/usr/bin/env bash
# Fails, naming the file and line, when a source file includes a header of a
# layer it may not use. The layering is the table the build writes from its
# layer() declarations (layers.txt in the build folder):
#   layer FOLDER FOLDERS...       a layer's folder and the folders it may include from
#   sdl FOLDER                    a folder whose files may include SDL
#   main FILE ENTRY FOLDERS...    a program's main: the host's entry and its program's folders
# Nothing else includes SDL. A source file in a folder that the table does
# not name is an error too, so that a new folder gets its place.
#   check_layers.sh TABLE [ROOT]   (default root: the source tree this script is in)
set -euo pipefail
table=$1
root=${2:-$(cd "$(dirname "$0")/../.." && pwd)}

layers=()
sdl_folders=()
declare -A main_entry main_folders
while read -r kind first rest; do
  case $kind in
    layer) layers+=("$first:$rest") ;;
    sdl) sdl_folders+=("$first") ;;
    main)
      main_entry[$first]=${rest%% *}
      main_folders[$first]=${rest#"${main_entry[$first]}"}
      ;;
  esac
done < "$table"
if [[ ${#layers[@]} == 0 ]]; then
  echo "$table: no layers"
  exit 1
fi

allowed_for() {  # prints the folders that `file` may include from, its own first
  local file=$1 entry folder
  if [[ -n ${main_entry[$file]+set} ]]; then
    echo "$(dirname "$file") ${main_folders[$file]}"
    return
  fi
  for entry in "${layers[@]}"; do
    folder=${entry%%:*}
    if [[ $file == "$folder"/* && ${file#"$folder"/} != */* ]]; then
      echo "$folder ${entry#*:}"
      return
    fi
  done
}

may_include_sdl() {
  local folder
  for folder in "${sdl_folders[@]}"; do [[ $1 == "$folder"/* ]] && return 0; done
  return 1
}

status=0
cd "$root"
while IFS= read -r file; do
  allowed=$(allowed_for "$file")
  if [[ -z $allowed ]]; then
    echo "$file: in no layer: declare its folder a layer (layer() in its CMakeLists.txt)"
    status=1
    continue
  fi
  entry=${main_entry[$file]-}
  line_number=0
  while IFS= read -r line; do
    line_number=$((line_number + 1))
    if [[ $line =~ ^[[:space:]]*#[[:space:]]*include[[:space:]]*\<SDL ]]; then
      if ! may_include_sdl "$file"; then
        echo "$file:$line_number: includes SDL, which only $(printf '%s/ ' "${sdl_folders[@]}" | sed 's/ $//') may use"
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
    [[ -n $entry && $header == "$entry" ]] && ok=1
    if [[ $ok == 0 ]]; then
      echo "$file:$line_number: includes $header, but ${allowed%% *}/ may include only from: $(printf '%s/ ' $allowed | sed 's/ $//')"
      status=1
    fi
  done < "$file"
done < <(find pc host advert invite -type f \( -name '*.h' -o -name '*.cpp' \) 2>/dev/null | sort)
exit $status
