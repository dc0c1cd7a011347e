# The README's list of the programs opens each entry with the program's name
# and its summary from programs.cmake, as --help, the manual pages, the
# desktop entries, the package and the pages say it.
#   cmake -DSOURCE_DIR=... -P readme_summaries.cmake
include(${SOURCE_DIR}/programs.cmake)
file(READ ${SOURCE_DIR}/README.md readme)
string(REGEX REPLACE "[ \n]+" " " readme "${readme}")
foreach(program ${DEMOS_PROGRAMS})
  string(FIND "${readme}" "- `${program}`, ${DEMOS_SUMMARY_${program}}" at)
  if(at EQUAL -1)
    message(SEND_ERROR "README.md does not list ${program} as \"`${program}`, ${DEMOS_SUMMARY_${program}}\"")
  endif()
endforeach()
