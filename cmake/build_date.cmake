# The build date the about box shows, in the compiler's __DATE__ form ("Dec  4 2026"): from
# SOURCE_DATE_EPOCH when it is set, so that packages build reproducibly; "" when it is not (the
# program then keeps __DATE__).
#   cmake -P cmake/build_date.cmake    prints the date so worked out
function(marlet_build_date out)
  set(date "")
  if(DEFINED ENV{SOURCE_DATE_EPOCH})
    # string(TIMESTAMP) takes SOURCE_DATE_EPOCH for the time; __DATE__ pads the day with a blank.
    string(TIMESTAMP date "%b %d %Y" UTC)
    string(REGEX REPLACE "^([A-Z][a-z][a-z]) 0" "\\1  " date "${date}")
  endif()
  set(${out} "${date}" PARENT_SCOPE)
endfunction()

if(CMAKE_SCRIPT_MODE_FILE STREQUAL CMAKE_CURRENT_LIST_FILE)
  marlet_build_date(date)
  execute_process(COMMAND ${CMAKE_COMMAND} -E echo "${date}")
endif()
