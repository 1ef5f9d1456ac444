# debian_changelog(<CHANGELOG.md> <output> <package> <maintainer> <version-var> <epoch-var>):
# writes the Debian form of the changelog that people read in CHANGELOG.md, and returns the
# newest release's version and its time as seconds since 1970. Debian takes the newest
# changelog date as the time of a reproducible build, and so does this package.
#
# CHANGELOG.md: free text, then per release a heading "## <version> - <YYYY-MM-DD>" or
# "## <version> - <YYYY-MM-DD> <HH:MM>" (UTC; a day alone is its midnight), newest first,
# followed by "- " items whose further lines are indented by two blanks. Debian's form indents
# an item by two more blanks and marks it with "*". The time of day lets a second release on
# one day be later than the first: each release must be later than the one below it, since
# lintian refuses a newest entry that is not, and the package's time stamp would not move.

# days_since_1970(<var> <year> <month> <day>): the day number of a Gregorian date, 1.1.1970 = 0.
function(days_since_1970 var year month day)
  # Count from 1 March, so that the leap day is the last day of the counted year.
  if(month LESS_EQUAL 2)
    math(EXPR year "${year} - 1")
    math(EXPR month "${month} + 9")
  else()
    math(EXPR month "${month} - 3")
  endif()
  math(EXPR era "${year} / 400")
  math(EXPR year_of_era "${year} - ${era} * 400")
  math(EXPR day_of_year "(153 * ${month} + 2) / 5 + ${day} - 1")
  math(EXPR day_of_era "${year_of_era} * 365 + ${year_of_era} / 4 - ${year_of_era} / 100 + ${day_of_year}")
  math(EXPR days "${era} * 146097 + ${day_of_era} - 719468")
  set(${var} ${days} PARENT_SCOPE)
endfunction()

# Debian's trailer line of one release: maintainer and date in the form of RFC 5322.
function(debian_trailer var maintainer epoch)
  set(saved "$ENV{SOURCE_DATE_EPOCH}")
  set(ENV{SOURCE_DATE_EPOCH} ${epoch}) # string(TIMESTAMP) formats this time instead of now
  string(TIMESTAMP date "%a, %d %b %Y %H:%M:%S +0000" UTC)
  set(ENV{SOURCE_DATE_EPOCH} "${saved}")
  set(${var} " -- ${maintainer}  ${date}" PARENT_SCOPE)
endfunction()

function(debian_changelog markdown output package maintainer version_var epoch_var)
  file(STRINGS "${markdown}" lines ENCODING UTF-8)
  set(text "")
  set(trailer "")
  set(newest_version "")
  set(date "([0-9][0-9][0-9][0-9])-([0-9][0-9])-([0-9][0-9])")
  set(heading "^## ([^ ]+) - ${date}( ([0-9][0-9]):([0-9][0-9]))?$")
  foreach(line IN LISTS lines)
    if(line MATCHES "${heading}")
      set(version "${CMAKE_MATCH_1}")
      days_since_1970(days ${CMAKE_MATCH_2} ${CMAKE_MATCH_3} ${CMAKE_MATCH_4})
      set(hour 0)
      set(minute 0)
      if(NOT CMAKE_MATCH_5 STREQUAL "")
        # Leading zeros stripped, so that math() does not read 08 as octal.
        math(EXPR hour "1${CMAKE_MATCH_6} - 100")
        math(EXPR minute "1${CMAKE_MATCH_7} - 100")
      endif()
      if(hour GREATER 23 OR minute GREATER 59)
        message(FATAL_ERROR "${markdown}: no time of day (00:00 to 23:59): ${line}")
      endif()
      math(EXPR epoch "${days} * 86400 + ${hour} * 3600 + ${minute} * 60")
      if(newest_version STREQUAL "")
        set(newest_version "${version}")
        set(newest_epoch ${epoch})
      else()
        if(NOT epoch LESS previous_epoch)
          message(FATAL_ERROR "${markdown}: ${previous_heading} is not later than the release "
                              "below it, ${line}; give the newer one a later day or time (UTC)")
        endif()
        string(APPEND text "\n${trailer}\n\n")
      endif()
      set(previous_epoch ${epoch})
      set(previous_heading "${line}")
      debian_trailer(trailer "${maintainer}" ${epoch})
      string(APPEND text "${package} (${version}) unstable; urgency=medium\n\n")
    elseif(newest_version STREQUAL "" OR line STREQUAL "")
      # the free text above the first release, and the blank lines between items
    elseif(line MATCHES "^- (.*)$")
      string(APPEND text "  * ${CMAKE_MATCH_1}\n")
    elseif(line MATCHES "^  (.*)$")
      string(APPEND text "    ${CMAKE_MATCH_1}\n")
    else()
      message(FATAL_ERROR "${markdown}: neither a release heading nor an item: ${line}")
    endif()
  endforeach()
  if(newest_version STREQUAL "")
    message(FATAL_ERROR "${markdown} names no release (\"## <version> - <YYYY-MM-DD> [HH:MM]\")")
  endif()
  string(APPEND text "\n${trailer}\n")
  # Written only when it changes, so that configuring again rebuilds nothing.
  file(WRITE "${output}.new" "${text}")
  file(COPY_FILE "${output}.new" "${output}" ONLY_IF_DIFFERENT)
  file(REMOVE "${output}.new")
  set(${version_var} "${newest_version}" PARENT_SCOPE)
  set(${epoch_var} ${newest_epoch} PARENT_SCOPE)
endfunction()
