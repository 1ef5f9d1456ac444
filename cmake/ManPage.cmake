# cmake -DGZIP=<gzip> -DPAGE=<page> -DPROGRAMS=<programs.txt> -DSELF=<name> -DOUTPUT=<page.gz>
#       -P ManPage.cmake
# Writes manual page PAGE, gzipped as Gzip.cmake does, to OUTPUT with its SEE ALSO list
# completed: the references that follow the line MARKER get every program of PROGRAMS (one
# name a line, as write_program_lists() writes them) but SELF, the page's own, all in
# alphabetical order regardless of case, each name guarded by \% against hyphenation. So no
# page names the programs itself, and a new program is in every page's list.
set(MARKER [[.\" The build adds the project's programs to this list (cmake/ManPage.cmake).]])

file(READ "${PAGE}" text)
string(FIND "${text}" "${MARKER}\n" at)
if(at EQUAL -1)
  message(FATAL_ERROR "${PAGE}: its SEE ALSO section has no line\n${MARKER}\nbefore its list")
endif()
string(LENGTH "${MARKER}\n" marker_length)
math(EXPR list_start "${at} + ${marker_length}")
string(SUBSTRING "${text}" 0 ${list_start} before)
string(SUBSTRING "${text}" ${list_start} -1 rest)
# The page's own references: ".BR name (section)" lines, each but the last ending in a comma.
string(REGEX MATCH "^(\\.BR [^ \n]+ \\([0-9]\\),?\n)*" listed "${rest}")
string(LENGTH "${listed}" listed_length)
string(SUBSTRING "${rest}" ${listed_length} -1 after)

string(REGEX MATCHALL "\\.BR [^ \n]+ \\([0-9]\\)" references "${listed}")
set(entries)
foreach(reference IN LISTS references)
  string(REGEX REPLACE "^\\.BR (\\\\%)?([^ ]+) \\(([0-9])\\)$" "\\2|\\3" entry "${reference}")
  list(APPEND entries "${entry}")
endforeach()
file(STRINGS "${PROGRAMS}" programs)
foreach(program IN LISTS programs)
  if(NOT program STREQUAL SELF)
    list(APPEND entries "${program}|1")
  endif()
endforeach()
list(REMOVE_DUPLICATES entries)
list(SORT entries CASE INSENSITIVE)

set(lines)
foreach(entry IN LISTS entries)
  string(REPLACE "|" ";" parts "${entry}")
  list(GET parts 0 name)
  list(GET parts 1 section)
  list(APPEND lines ".BR \\%${name} (${section})")
endforeach()
list(JOIN lines ",\n" block)

set(SOURCE "${OUTPUT}.page")
file(WRITE "${SOURCE}" "${before}${block}\n${after}")
include("${CMAKE_CURRENT_LIST_DIR}/Gzip.cmake")
file(REMOVE "${SOURCE}")
