# The two programs: each one's name and what it is, in one line. The --help
# text, the manual pages, the desktop entries, the Debian package and the
# web pages are made from these, and a test holds the README's list to them.
# A summary reads "a KIND: what it shows"; the desktop entries take the KIND
# as their generic name.
set(DEMOS_PROGRAMS advert invite)
set(DEMOS_SUMMARY_advert "a BBS advertisement: sliding tiles, bobbing big text, a banner at exit")
set(DEMOS_SUMMARY_invite "an invitation intro: a sound-card menu, music, scenes and pages of text in fire")
# The programs with the option --xms (an extended memory pool).
set(DEMOS_XMS_PROGRAMS invite)
# The programs that play sound (their key lists speak of it).
set(DEMOS_SOUND_PROGRAMS invite)

# The program's facts for its main (host::ProgramInfo).
function(demos_program_facts target program)
  set(xms false)
  if(program IN_LIST DEMOS_XMS_PROGRAMS)
    set(xms true)
  endif()
  set(sound false)
  if(program IN_LIST DEMOS_SOUND_PROGRAMS)
    set(sound true)
  endif()
  target_compile_definitions(${target} PRIVATE DEMOS_PROGRAM_NAME="${program}"
    DEMOS_PROGRAM_SUMMARY="${DEMOS_SUMMARY_${program}}" DEMOS_PROGRAM_TAKES_XMS=${xms}
    DEMOS_PROGRAM_HAS_SOUND=${sound})
endfunction()

# For the desktop entries: the name with a capital ("Advert") in `title`,
# the summary's KIND ("BBS advertisement") in `kind`, and the summary as a
# sentence that starts with a capital in `sentence`.
function(demos_program_words program title kind sentence)
  string(SUBSTRING ${program} 0 1 first)
  string(SUBSTRING ${program} 1 -1 rest)
  string(TOUPPER ${first} first)
  set(${title} "${first}${rest}" PARENT_SCOPE)
  set(summary ${DEMOS_SUMMARY_${program}})
  if(NOT summary MATCHES "^(a|an|the) ([^:]+): ")
    message(FATAL_ERROR "the summary of ${program} does not read \"a KIND: ...\": ${summary}")
  endif()
  string(SUBSTRING ${CMAKE_MATCH_2} 0 1 first)
  string(SUBSTRING ${CMAKE_MATCH_2} 1 -1 rest)
  string(TOUPPER ${first} first)
  set(${kind} "${first}${rest}" PARENT_SCOPE)
  string(SUBSTRING ${summary} 0 1 first)
  string(SUBSTRING ${summary} 1 -1 rest)
  string(TOUPPER ${first} first)
  set(${sentence} "${first}${rest}" PARENT_SCOPE)
endfunction()
