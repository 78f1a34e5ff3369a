# Run by ctest before the tests (through TEST_INCLUDE_FILES): lists the
# cases of one GoogleTest binary and adds one CTest test per test suite, so
# that a suite's cases share one process instead of starting one each.
# gtest names every failing case in the output ("[  FAILED  ] Suite.Case"),
# which --output-on-failure shows.
#
# Suites whose cases cannot share a process (each case starts its own CUPS
# scheduler, which a process's printer list does not follow) keep a test
# per case: VANTIX_TEST_CASE_SUITES, see vantix_test_case_processes().
#
# Set by the including file: VANTIX_TEST_EXECUTABLE, VANTIX_TEST_PREFIX,
# VANTIX_TEST_LIST (the generated test file), VANTIX_TEST_WORKING_DIR,
# VANTIX_TEST_ENVIRONMENT, VANTIX_TEST_CASE_SUITES.

# Time a suite may take: what one case had alone, and more per case, up to
# a limit that still stops a hanging case well inside CI's time. Only a hang
# reaches it: beside a machine busy on every core (scripts/test_beside_busy.sh,
# load 48 on 8 cores) the workbook suites took over 240 s, 13 s quiet.
set(case_seconds 60)
set(suite_min_seconds 600)
set(suite_max_seconds 1800)

if(NOT EXISTS "${VANTIX_TEST_EXECUTABLE}")
  add_test([==[${VANTIX_TEST_PREFIX}NOT_BUILT]==] "${VANTIX_TEST_EXECUTABLE}")
  return()
endif()

# Made again when the binary or this file changed.
if(NOT EXISTS "${VANTIX_TEST_LIST}" OR "${VANTIX_TEST_EXECUTABLE}" IS_NEWER_THAN "${VANTIX_TEST_LIST}"
   OR "${CMAKE_CURRENT_LIST_FILE}" IS_NEWER_THAN "${VANTIX_TEST_LIST}")
  execute_process(
    COMMAND "${VANTIX_TEST_EXECUTABLE}" --gtest_list_tests
    WORKING_DIRECTORY "${VANTIX_TEST_WORKING_DIR}"
    TIMEOUT 120
    OUTPUT_VARIABLE listing
    ERROR_VARIABLE listing_errors
    RESULT_VARIABLE result)
  if(NOT result EQUAL 0)
    message(FATAL_ERROR "Listing the tests of ${VANTIX_TEST_EXECUTABLE} failed (${result}):\n${listing}\n${listing_errors}")
  endif()

  # Suite lines start in the first column ("Suite." or "Prefix/Suite/0.  #
  # TypeParam = ..."), their cases are indented below them.
  string(REPLACE ";" "\\;" listing "${listing}")
  string(REPLACE "\n" ";" lines "${listing}")
  set(suites)
  set(suite)
  foreach(line IN LISTS lines)
    if(line MATCHES "^  ")
      if(NOT suite STREQUAL "")
        string(STRIP "${line}" case)
        string(REGEX REPLACE " +#.*" "" case "${case}")
        list(APPEND case_names_${suite_id} "${case}")
        math(EXPR cases_${suite_id} "${cases_${suite_id}} + 1")
        if(NOT case MATCHES "^DISABLED_")
          math(EXPR enabled_${suite_id} "${enabled_${suite_id}} + 1")
        endif()
      endif()
    elseif(line MATCHES "^([^ #]+)\\.( *#.*)?$")
      set(suite "${CMAKE_MATCH_1}")
      list(LENGTH suites suite_id)
      list(APPEND suites "${suite}")
      set(cases_${suite_id} 0)
      set(enabled_${suite_id} 0)
      set(case_names_${suite_id})
    endif()
  endforeach()

  set(script "")
  set(suite_id 0)
  foreach(suite IN LISTS suites)
    list(FIND VANTIX_TEST_CASE_SUITES "${suite}" case_suite)
    if(case_suite GREATER -1)
      foreach(case IN LISTS case_names_${suite_id})
        set(name "${VANTIX_TEST_PREFIX}${suite}.${case}")
        string(APPEND script
          "add_test([==[${name}]==] [==[${VANTIX_TEST_EXECUTABLE}]==] [==[--gtest_filter=${suite}.${case}]==])\n"
          "set_tests_properties([==[${name}]==] PROPERTIES\n"
          "  WORKING_DIRECTORY [==[${VANTIX_TEST_WORKING_DIR}]==]\n"
          "  ENVIRONMENT [==[${VANTIX_TEST_ENVIRONMENT}]==]\n"
          "  SKIP_REGULAR_EXPRESSION [==[Every test of this run was skipped]==])\n")
        if(suite MATCHES "^DISABLED_" OR case MATCHES "^DISABLED_")
          string(APPEND script "set_tests_properties([==[${name}]==] PROPERTIES DISABLED TRUE)\n")
        endif()
      endforeach()
      math(EXPR suite_id "${suite_id} + 1")
      continue()
    endif()
    set(name "${VANTIX_TEST_PREFIX}${suite}")
    math(EXPR timeout "${suite_min_seconds} + ${case_seconds} * ${cases_${suite_id}}")
    if(timeout GREATER suite_max_seconds)
      set(timeout ${suite_max_seconds})
    endif()
    string(APPEND script
      "add_test([==[${name}]==] [==[${VANTIX_TEST_EXECUTABLE}]==] [==[--gtest_filter=${suite}.*]==])\n"
      "set_tests_properties([==[${name}]==] PROPERTIES\n"
      "  WORKING_DIRECTORY [==[${VANTIX_TEST_WORKING_DIR}]==]\n"
      "  ENVIRONMENT [==[${VANTIX_TEST_ENVIRONMENT}]==]\n"
      "  TIMEOUT ${timeout}\n"
      # test_main.cpp prints this only when no case of the run passed or
      # failed: a suite skipped as a whole (no PostgreSQL, no rig) shows as
      # skipped, one with a failing case still fails.
      "  SKIP_REGULAR_EXPRESSION [==[Every test of this run was skipped]==])\n")
    if(suite MATCHES "^DISABLED_" OR enabled_${suite_id} EQUAL 0)
      string(APPEND script "set_tests_properties([==[${name}]==] PROPERTIES DISABLED TRUE)\n")
    endif()
    math(EXPR suite_id "${suite_id} + 1")
  endforeach()
  file(WRITE "${VANTIX_TEST_LIST}" "${script}")
endif()

include("${VANTIX_TEST_LIST}")
