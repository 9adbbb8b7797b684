# Run by CTest when it starts (see korvel_add_test_suites): lists the suites of one test executable
# and writes one CTest entry per suite, "<prefix><Suite>", that runs the suite's cases in one process.
#
# korvel_list_suites(<executable> <working dir> <prefix> <entries file> <timeout s> <properties...>)
function(korvel_list_suites exe wd prefix file timeout)
  execute_process(
    COMMAND "${exe}" --gtest_list_tests
    WORKING_DIRECTORY "${wd}"
    TIMEOUT ${timeout}
    OUTPUT_VARIABLE output
    ERROR_VARIABLE errors
    RESULT_VARIABLE result)
  if(NOT result EQUAL 0)
    message(FATAL_ERROR "Listing the tests of ${exe} failed (${result}):\n${output}${errors}")
  endif()

  # The listing: "Suite." (a parameterised or typed one with " # ..." after it), then its cases
  # indented by two spaces. Names hold no ';', '[' or ']', so the lines split as a list.
  string(REPLACE "\n" ";" lines "${output}")
  set(suites)
  foreach(line IN LISTS lines)
    if(line MATCHES "^([^ #][^ ]*)\\.( +#.*)?$")
      set(suite "${CMAKE_MATCH_1}")
      list(APPEND suites "${suite}")
      set(cases_${suite} 0)
    elseif(line MATCHES "^  ([^ ]+)" AND suite)
      set(case "${CMAKE_MATCH_1}")
      # A disabled case does not run with its suite; a suite with only disabled cases is listed disabled.
      if(NOT suite MATCHES "^DISABLED_" AND NOT case MATCHES "^DISABLED_")
        math(EXPR cases_${suite} "${cases_${suite}} + 1")
      endif()
    endif()
  endforeach()

  set(script "")
  foreach(suite IN LISTS suites)
    set(name "${prefix}${suite}")
    string(APPEND script "add_test([==[${name}]==] [==[${exe}]==] [==[--gtest_filter=${suite}.*]==])\n")
    set(count ${cases_${suite}})
    if(count EQUAL 0)
      string(APPEND script "set_tests_properties([==[${name}]==] PROPERTIES DISABLED TRUE)\n")
      continue()
    endif()
    # Skipped only when every case of the suite was (a skipped case has not failed).
    if(count EQUAL 1)
      set(skipped "\\[  SKIPPED \\] 1 test, listed below:")
    else()
      set(skipped "\\[  SKIPPED \\] ${count} tests, listed below:")
    endif()
    string(APPEND script "set_tests_properties([==[${name}]==] PROPERTIES WORKING_DIRECTORY [==[${wd}]==]"
                         " SKIP_REGULAR_EXPRESSION [==[${skipped}]==]")
    foreach(value IN LISTS ARGN)
      string(APPEND script " [==[${value}]==]")
    endforeach()
    string(APPEND script ")\n")
  endforeach()
  file(WRITE "${file}" "${script}")
endfunction()
