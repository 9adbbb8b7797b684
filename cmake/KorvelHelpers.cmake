# Sources per unity translation unit of a test executable (see korvel_unity); test files are small
# and all share the same heavy headers, so they batch more widely than the library sources.
set(KORVEL_UNITY_TEST_BATCH 16 CACHE STRING "Sources per unity translation unit of a test executable")

# korvel_add_test(NAME <name> [QT] [MOC] SOURCES <files...> | GLOB <dir>  LIBS <targets...> [COST <seconds>])
#
# One test executable; CTest sees each of its test suites as "<name>.<Suite>" (one process runs a
# suite's cases), so that one slow executable spreads over the cores (`ctest -R <name>` still
# selects all of it).
# QT links the test main that creates an offscreen QApplication; without it the plain GoogleTest
# main is used (for libraries without Qt). MOC runs moc for files that declare Q_OBJECT or include
# their .moc file (korvel_moc). Test executables live in <build>/tests so that the program folder
# holds only the program. COST: about how long its longest suite runs, so that a fresh build folder
# (no times of an earlier run) starts it first instead of waiting for it at the end.
function(korvel_add_test)
  cmake_parse_arguments(T "QT;MOC" "NAME;GLOB;WORKING_DIRECTORY;COST" "SOURCES;LIBS" ${ARGN})
  set(sources ${T_SOURCES})
  if(T_GLOB)
    file(GLOB globbed CONFIGURE_DEPENDS "${T_GLOB}/*.cpp")
    list(APPEND sources ${globbed})
  endif()
  add_executable(${T_NAME} ${sources})
  # Test files share translation units, so their file-local names must differ between the files
  # of one executable (a clash fails to compile).
  korvel_unity(${T_NAME})
  if(KORVEL_UNITY)
    set_target_properties(${T_NAME} PROPERTIES UNITY_BUILD_BATCH_SIZE ${KORVEL_UNITY_TEST_BATCH})
    # A fixture in a file's anonymous namespace is a base of TEST_F's class; GCC warns about that
    # when the file is included, which is how a unity build reads every test file.
    if(CMAKE_CXX_COMPILER_ID STREQUAL "GNU")
      target_compile_options(${T_NAME} PRIVATE -Wno-subobject-linkage)
    endif()
  endif()
  set_target_properties(${T_NAME} PROPERTIES
    RUNTIME_OUTPUT_DIRECTORY "${CMAKE_BINARY_DIR}/tests"
    BUILD_RPATH "${KORVEL_PROGRAM_DIR}")
  if(T_QT)
    target_link_libraries(${T_NAME} PRIVATE KorvelTestMainQt Qt6::Test)
  else()
    target_link_libraries(${T_NAME} PRIVATE GTest::gtest_main)
  endif()
  target_link_libraries(${T_NAME} PRIVATE GTest::gtest GTest::gmock KorvelTestPaths ${T_LIBS})
  # Test code itself is compiled without optimisation (it runs once; the code under test keeps
  # the build's flags). No absolute path on its command line, so checkouts share cached objects.
  target_compile_options(${T_NAME} PRIVATE -O0)
  set(wd "${CMAKE_BINARY_DIR}/tests")
  if(T_WORKING_DIRECTORY)
    set(wd "${T_WORKING_DIRECTORY}")
  endif()
  if(T_QT)
    korvel_precompile_test(${T_NAME} QT)
  else()
    korvel_precompile_test(${T_NAME} GTEST)
  endif()
  if(T_MOC)
    korvel_moc(${T_NAME})
  endif()
  korvel_add_test_suites(${T_NAME} "${wd}" "${T_COST}")
endfunction()

set(KORVEL_TEST_SUITES_SCRIPT "${CMAKE_CURRENT_LIST_DIR}/KorvelTestSuites.cmake")

# korvel_add_test_suites(<target> <working dir> <cost>): one CTest entry per test suite of the target,
# "<target>.<Suite>". Listed when CTest starts (not at build time), so building needs no display or
# devices; listed again only when the executable, this file or the listing script is newer than the list.
function(korvel_add_test_suites target wd cost)
  set(base "${CMAKE_CURRENT_BINARY_DIR}/${target}_suites")
  set(properties ENVIRONMENT QT_QPA_PLATFORM=offscreen TIMEOUT 600)
  if(cost)
    list(APPEND properties COST ${cost})
  endif()
  list(JOIN properties " " properties)
  file(GENERATE OUTPUT "${base}_include.cmake" CONTENT "\
set(exe [==[$<TARGET_FILE:${target}>]==])
set(list [==[${base}.cmake]==])
set(script [==[${KORVEL_TEST_SUITES_SCRIPT}]==])
if(NOT EXISTS \"\${exe}\")
  add_test(${target}_NOT_BUILT ${target}_NOT_BUILT)
else()
  if(NOT EXISTS \"\${list}\" OR NOT \"\${list}\" IS_NEWER_THAN \"\${exe}\"
     OR NOT \"\${list}\" IS_NEWER_THAN \"\${script}\" OR NOT \"\${list}\" IS_NEWER_THAN \"\${CMAKE_CURRENT_LIST_FILE}\")
    include(\"\${script}\")
    korvel_list_suites(\"\${exe}\" [==[${wd}]==] [==[${target}.]==] \"\${list}\" 60 ${properties})
  endif()
  include(\"\${list}\")
endif()
")
  set_property(DIRECTORY APPEND PROPERTY TEST_INCLUDE_FILES "${base}_include.cmake")
endfunction()

# korvel_moc(<target>...): a target whose files declare Q_OBJECT runs moc (no other target does; a
# forgotten call fails to build). Each X.cpp of such a header X.h ends with #include "moc_X.cpp",
# so the moc output compiles in the batch of its source, not in a file of its own (checked here).
function(korvel_moc)
  foreach(target IN LISTS ARGN)
    set_target_properties(${target} PROPERTIES AUTOMOC ON)
    get_target_property(sources ${target} SOURCES)
    korvel_moc_follows_sources(${target} "${sources}")
    foreach(source IN LISTS sources)
      get_filename_component(source "${source}" ABSOLUTE)
      string(REGEX REPLACE "\\.cpp$" ".h" header "${source}")
      if(header STREQUAL source OR NOT EXISTS "${header}")
        continue()
      endif()
      file(STRINGS "${header}" declares REGEX "Q_OBJECT|Q_GADGET")
      get_filename_component(base "${source}" NAME_WE)
      file(STRINGS "${source}" included REGEX "^#include \"moc_${base}\\.cpp\"")
      if(declares AND NOT included)
        message(FATAL_ERROR "${source} does not end with #include \"moc_${base}.cpp\" (see korvel_moc)")
      endif()
    endforeach()
    # Left empty when every moc output is included; loading the precompiled header costs more.
    set_source_files_properties("${CMAKE_CURRENT_BINARY_DIR}/${target}_autogen/mocs_compilation.cpp"
      PROPERTIES SKIP_PRECOMPILE_HEADERS ON)
  endforeach()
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

# korvel_all_targets(<var>): the targets of every folder of the build.
function(korvel_all_targets var)
  set(all)
  set(pending "${CMAKE_SOURCE_DIR}")
  while(pending)
    list(POP_FRONT pending dir)
    get_property(subdirs DIRECTORY "${dir}" PROPERTY SUBDIRECTORIES)
    list(APPEND pending ${subdirs})
    get_property(targets DIRECTORY "${dir}" PROPERTY BUILDSYSTEM_TARGETS)
    list(APPEND all ${targets})
  endwhile()
  set(${var} ${all} PARENT_SCOPE)
endfunction()

# korvel_add_program_target(<name>): a target that builds everything whose output lands in the
# program folder (executables, libraries, plug-ins, language files, skin), found by walking the
# build's folders; tests, benchmarks and host tools write elsewhere and are left out.
function(korvel_add_program_target name)
  set(found)
  korvel_all_targets(targets)
  foreach(target IN LISTS targets)
    get_target_property(type ${target} TYPE)
    get_target_property(excluded ${target} EXCLUDE_FROM_ALL)
    if(excluded)
      continue()
    endif()
    if(type STREQUAL "EXECUTABLE")
      get_target_property(out ${target} RUNTIME_OUTPUT_DIRECTORY)
    elseif(type STREQUAL "SHARED_LIBRARY" OR type STREQUAL "MODULE_LIBRARY")
      get_target_property(out ${target} LIBRARY_OUTPUT_DIRECTORY)
    elseif(type STREQUAL "UTILITY" AND target MATCHES "^korvel_")
      set(out "${KORVEL_PROGRAM_DIR}")  # the data files of the program folder
    else()
      continue()
    endif()
    if(NOT out OR out STREQUAL "${KORVEL_PROGRAM_DIR}")
      list(APPEND found ${target})
    endif()
  endforeach()
  add_custom_target(${name})
  if(found)
    add_dependencies(${name} ${found})
  endif()
  string(JOIN " " listed ${found})
  message(STATUS "Program folder targets: ${listed}")
endfunction()

# korvel_precompile(<target> QT|GTEST|CORE|UI|PROGRAM): the common headers of a kind of target, compiled once.
function(korvel_precompile target kind)
  if(NOT KORVEL_PCH)
    return()
  endif()
  set(std <algorithm> <atomic> <cstdint> <functional> <map> <memory> <string> <thread> <vector>)
  set(qt_core <QByteArray> <QDateTime> <QDir> <QFile> <QString> <QStringList> <QVariant>)
  set(qt_ui ${qt_core} <QApplication> <QPainter> <QWidget>)
  if(kind STREQUAL "CORE")
    set(headers ${std} ${qt_core})
  elseif(kind STREQUAL "UI")
    set(headers ${std} ${qt_ui})
  elseif(kind STREQUAL "PROGRAM")
    set(headers ${std} ${qt_ui} <QSqlDatabase> <QSqlQuery>)
  elseif(kind STREQUAL "QT")
    set(headers ${std} ${qt_ui} <QTest> <gtest/gtest.h>)
  else()
    set(headers ${std} <gtest/gtest.h>)
  endif()
  target_precompile_headers(${target} PRIVATE ${headers})
endfunction()

# korvel_program_pch(<anchor>): under clang, the program targets that use Harbix (all Qt libraries
# of the program) share the precompiled header of <anchor>, built with the build's own flags. A
# target's macros add to the anchor's (HARBIX_BUILD, export macros), which clang accepts; targets
# with a header of their own, tests and targets without Harbix keep theirs.
function(korvel_program_pch anchor)
  if(NOT KORVEL_PCH OR NOT CMAKE_CXX_COMPILER_ID STREQUAL "Clang")
    return()
  endif()
  add_executable(${anchor} EXCLUDE_FROM_ALL "${CMAKE_SOURCE_DIR}/tests/support/PchAnchor.cpp")
  set_target_properties(${anchor} PROPERTIES RUNTIME_OUTPUT_DIRECTORY "${CMAKE_BINARY_DIR}/pch")
  target_link_libraries(${anchor} PRIVATE Qt6::Widgets Qt6::Sql Qt6::PrintSupport Qt6::Xml)
  korvel_precompile(${anchor} PROGRAM)
  korvel_all_targets(targets)
  foreach(target IN LISTS targets)
    get_target_property(type ${target} TYPE)
    get_target_property(own ${target} PRECOMPILE_HEADERS)
    get_target_property(reused ${target} PRECOMPILE_HEADERS_REUSE_FROM)
    if(NOT type MATCHES "^(EXECUTABLE|SHARED_LIBRARY|MODULE_LIBRARY|OBJECT_LIBRARY)$" OR own OR reused
       OR target STREQUAL anchor)
      continue()
    endif()
    korvel_uses_harbix(${target} uses)
    if(uses)
      target_precompile_headers(${target} REUSE_FROM ${anchor})
    endif()
  endforeach()
endfunction()

# korvel_uses_harbix(<target> <var>): whether Harbix, and so its public Qt libraries, is among the
# target's link libraries or the interface link libraries of those, at any depth.
function(korvel_uses_harbix target var)
  get_target_property(pending ${target} LINK_LIBRARIES)
  set(seen)
  set(found FALSE)
  while(pending)
    list(POP_FRONT pending lib)
    if(lib STREQUAL "Harbix")
      set(found TRUE)
      break()
    endif()
    if(NOT TARGET "${lib}" OR lib IN_LIST seen)
      continue()
    endif()
    list(APPEND seen ${lib})
    get_target_property(more ${lib} INTERFACE_LINK_LIBRARIES)
    if(more)
      list(APPEND pending ${more})
    endif()
  endwhile()
  set(${var} ${found} PARENT_SCOPE)
endfunction()

# korvel_test_pch(<name> QT|GTEST): a target that only compiles the common headers of one kind of
# test, for korvel_precompile_test to share. Its flags match the tests' (-O0, Qt's -fPIC, the same Qt test modules).
function(korvel_test_pch name kind)
  add_executable(${name} "${CMAKE_SOURCE_DIR}/tests/support/PchAnchor.cpp")
  set_target_properties(${name} PROPERTIES RUNTIME_OUTPUT_DIRECTORY "${CMAKE_BINARY_DIR}/tests/pch")
  target_compile_options(${name} PRIVATE -O0)
  target_link_libraries(${name} PRIVATE GTest::gtest GTest::gmock KorvelTestPaths)
  if(kind STREQUAL "QT")
    target_link_libraries(${name} PRIVATE Qt6::Widgets Qt6::Test)
  endif()
  korvel_precompile(${name} ${kind})
endfunction()

# korvel_precompile_test(<target> QT|GTEST): a test uses the precompiled header its kind shares
# (a header built once instead of once per test). GCC and clang accept it because every test's
# macros add to the header's and change none of them; other compilers give each test its own.
function(korvel_precompile_test target kind)
  if(KORVEL_PCH AND CMAKE_CXX_COMPILER_ID MATCHES "^(GNU|Clang)$")
    if(kind STREQUAL "QT")
      target_precompile_headers(${target} REUSE_FROM KorvelTestPchQt)
    else()
      target_precompile_headers(${target} REUSE_FROM KorvelTestPchGTest)
    endif()
  else()
    korvel_precompile(${target} ${kind})
  endif()
endfunction()

# korvel_unity(<target>...): compile the target's sources in batches of KORVEL_UNITY_BATCH. A source
# that cannot share a translation unit (file-local names that clash, macros it leaves defined) is
# kept apart with korvel_unity_exclude.
function(korvel_unity)
  if(NOT KORVEL_UNITY)
    return()
  endif()
  foreach(target IN LISTS ARGN)
    set_target_properties(${target} PROPERTIES
      UNITY_BUILD ON
      UNITY_BUILD_MODE BATCH
      UNITY_BUILD_BATCH_SIZE ${KORVEL_UNITY_BATCH}
      UNITY_BUILD_UNIQUE_ID KORVEL_UNITY_ID)
    # In a batch a source is no longer the main file, so GCC warns (as it would in a header) about a
    # class with linkage that has a member whose type is in the source's anonymous namespace.
    if(CMAKE_CXX_COMPILER_ID STREQUAL "GNU")
      target_compile_options(${target} PRIVATE -Wno-subobject-linkage)
    endif()
  endforeach()
endfunction()

# korvel_unity_exclude(<files>...): these sources always compile on their own.
function(korvel_unity_exclude)
  set_source_files_properties(${ARGN} PROPERTIES SKIP_UNITY_BUILD_INCLUSION ON)
endfunction()
