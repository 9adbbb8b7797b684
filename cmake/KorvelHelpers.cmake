# korvel_add_test(NAME <name> [QT] SOURCES <files...> | GLOB <dir>  LIBS <targets...>)
#
# One test executable, one CTest entry. QT links the test main that creates an offscreen
# QApplication; without it the plain GoogleTest main is used (for libraries without Qt).
# Test executables live in <build>/tests so that the program folder holds only the program.
function(korvel_add_test)
  cmake_parse_arguments(T "QT" "NAME;GLOB;WORKING_DIRECTORY" "SOURCES;LIBS" ${ARGN})
  set(sources ${T_SOURCES})
  if(T_GLOB)
    file(GLOB globbed CONFIGURE_DEPENDS "${T_GLOB}/*.cpp")
    list(APPEND sources ${globbed})
  endif()
  add_executable(${T_NAME} ${sources})
  korvel_moc_follows_sources(${T_NAME} "${sources}")
  set_target_properties(${T_NAME} PROPERTIES
    RUNTIME_OUTPUT_DIRECTORY "${CMAKE_BINARY_DIR}/tests"
    BUILD_RPATH "${KORVEL_PROGRAM_DIR}")
  if(T_QT)
    target_link_libraries(${T_NAME} PRIVATE KorvelTestMainQt Qt6::Test)
  else()
    target_link_libraries(${T_NAME} PRIVATE GTest::gtest_main)
  endif()
  target_link_libraries(${T_NAME} PRIVATE GTest::gtest GTest::gmock ${T_LIBS})
  target_compile_definitions(${T_NAME} PRIVATE
    KORVEL_PROGRAM_DIR="${KORVEL_PROGRAM_DIR}"
    KORVEL_SOURCE_DIR="${CMAKE_SOURCE_DIR}"
    KORVEL_TEST_OUTPUT_DIR="${CMAKE_BINARY_DIR}/test-output")
  set(wd "${CMAKE_BINARY_DIR}/tests")
  if(T_WORKING_DIRECTORY)
    set(wd "${T_WORKING_DIRECTORY}")
  endif()
  add_test(NAME ${T_NAME} COMMAND ${T_NAME} WORKING_DIRECTORY "${wd}")
  set_tests_properties(${T_NAME} PROPERTIES ENVIRONMENT "QT_QPA_PLATFORM=offscreen" TIMEOUT 600)
endfunction()

# korvel_sources(<var> <dir>...): the .cpp files of the given folders, tests/ excluded.
function(korvel_sources var)
  set(result)
  foreach(dir IN LISTS ARGN)
    file(GLOB_RECURSE found CONFIGURE_DEPENDS "${dir}/*.cpp" "${dir}/*.h")
    list(FILTER found EXCLUDE REGEX "/tests/")
    list(APPEND result ${found})
  endforeach()
  set(${var} ${result} PARENT_SCOPE)
endfunction()

# korvel_moc_follows_sources(<target> "<sources>"): in an existing build folder, moc misses a header
# that a pull adds to a globbed target (its stamp has only order-only dependencies). When the
# target's file list changes at configure time, drop the stamp so moc runs again.
function(korvel_moc_follows_sources target sources)
  string(JOIN "\n" list ${sources})
  set(list_file "${CMAKE_CURRENT_BINARY_DIR}/${target}_sources.txt")
  set(old "")
  if(EXISTS "${list_file}")
    file(READ "${list_file}" old)
  endif()
  if(NOT old STREQUAL list)
    file(WRITE "${list_file}" "${list}")
    file(REMOVE "${CMAKE_CURRENT_BINARY_DIR}/${target}_autogen/timestamp")
  endif()
endfunction()
