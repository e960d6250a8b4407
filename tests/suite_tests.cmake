# suite_tests.cmake: run by the build (cmake -P) once a test executable is
# linked: lists its GoogleTest cases and writes a ctest file with one test
# per suite, which runs that suite's cases in one process.  The sanitizer
# builds register their tests this way: an instrumented process costs much
# to start and to end, and the cases of a suite share one.  GoogleTest
# still names every failing case in the test's output.
#
# Set with -D:
#   EXECUTABLE     the test executable
#   FILTER         a --gtest_filter that chooses the cases (may be empty)
#   SUFFIX         appended to the name of each test ("Suite.*SUFFIX")
#   CASE_TIMEOUT   seconds allowed for each case
#   ENVIRONMENT    the tests' environment (a list of NAME=value)
#   LABELS         the tests' labels (a list)
#   CTEST_FILE     the file to write
cmake_minimum_required(VERSION 3.25)

set(filter_args "")
if(FILTER)
  set(filter_args "--gtest_filter=${FILTER}")
endif()
execute_process(COMMAND "${EXECUTABLE}" --gtest_list_tests ${filter_args}
                OUTPUT_VARIABLE listing RESULT_VARIABLE result TIMEOUT 120)
if(NOT result EQUAL 0)
  message(FATAL_ERROR "${EXECUTABLE} --gtest_list_tests failed (${result}):\n${listing}")
endif()

# The listing: a line "Suite." (maybe with a comment), then its cases
# indented by two blanks (a parameter's value as a comment after them).
set(suites "")
string(REPLACE ";" "\\;" listing "${listing}")
string(REPLACE "\n" ";" listing "${listing}")
foreach(line IN LISTS listing)
  if(line MATCHES "^([^ #][^ ]*)\\.( +#.*)?$")
    set(suite "${CMAKE_MATCH_1}")
    list(APPEND suites "${suite}")
    set(cases_${suite} "")
  elseif(line MATCHES "^  ([^ ]+)" AND DEFINED suite)
    list(APPEND cases_${suite} "${suite}.${CMAKE_MATCH_1}")
  endif()
endforeach()

set(script "")
foreach(suite IN LISTS suites)
  list(LENGTH cases_${suite} count)
  if(count EQUAL 0)
    continue()
  endif()
  # The cases by name: a suite split between two registrations (a FILTER
  # and its complement) runs exactly the cases of its own part.
  list(JOIN cases_${suite} ":" cases)
  # Each case's allowance, up to 20 minutes for the suite: a case that hangs
  # is still found long before the run's own limit.
  math(EXPR timeout "${CASE_TIMEOUT} * ${count}")
  if(timeout GREATER 1200)
    set(timeout 1200)
  endif()
  set(name "${suite}.*${SUFFIX}")
  # COST: ctest starts the suites with the most cases first, so that a long
  # one does not begin last and run alone at the end of the stage (a fresh
  # build directory has no times of earlier runs to go by).
  string(APPEND script "add_test([==[${name}]==] [==[${EXECUTABLE}]==] [==[--gtest_filter=${cases}]==])\n"
                       "set_tests_properties([==[${name}]==] PROPERTIES TIMEOUT ${timeout}"
                       " COST ${count} ENVIRONMENT [==[${ENVIRONMENT}]==]")
  if(LABELS)
    string(APPEND script " LABELS [==[${LABELS}]==]")
  endif()
  string(APPEND script ")\n")
endforeach()
file(WRITE "${CTEST_FILE}" "${script}")
