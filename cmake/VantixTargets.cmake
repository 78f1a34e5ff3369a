# Helpers shared by every subsystem folder.

# Headers that most translation units include, precompiled once per target
# when unity builds are off.
# Only Qt Core and the standard library: the Gui and Widgets headers, used
# by a third of the files, made a precompiled header of ~200 MB that every
# compile maps, costing more system time than they saved. Every file
# includes what it uses: the tree also builds with
# -DCMAKE_DISABLE_PRECOMPILE_HEADERS=ON.
set(VANTIX_PCH_HEADERS
  <QtCore/QString>
  <QtCore/QStringList>
  <QtCore/QByteArray>
  <QtCore/QList>
  <QtCore/QHash>
  <QtCore/QMap>
  <QtCore/QVariant>
  <QtCore/QObject>
  <functional>
  <memory>
  <optional>
  <vector>)

# Unity builds: each library and test target compiles its .cpp files 16 at
# a time, so the Qt, standard and gtest headers are parsed once per batch
# instead of once per file: about half the compile time of a target (4 a
# time saved a third, a whole target in one unit little more than 16).
# Helpers in anonymous namespaces therefore need names of their own within
# a folder; a file that cannot share a unit gets SKIP_UNITY_BUILD_INCLUSION.
# -DVANTIX_UNITY_BUILD=OFF compiles file by file, with the precompiled
# header, which unity batches make moot.
option(VANTIX_UNITY_BUILD "Compile each target's files in batches" ON)
set(VANTIX_UNITY_BATCH_SIZE 16 CACHE STRING "Files per unity batch (0: a whole target in one)")

# vantix_unity(<target> <headers to precompile without unity builds...>)
# GCC takes a file a batch includes for a header and warns of each class
# there with a base in an anonymous namespace (-Wsubobject-linkage); each
# file is still in one batch only, so the warning is off for batches.
function(vantix_unity target)
  if(VANTIX_UNITY_BUILD)
    set_target_properties(${target} PROPERTIES
      UNITY_BUILD ON
      UNITY_BUILD_BATCH_SIZE ${VANTIX_UNITY_BATCH_SIZE})
    if(CMAKE_CXX_COMPILER_ID STREQUAL "GNU")
      target_compile_options(${target} PRIVATE -Wno-subobject-linkage)
    endif()
  else()
    target_precompile_headers(${target} PRIVATE ${ARGN})
  endif()
endfunction()

# scripts/test.sh turns warnings into errors for its GCC build, so that the
# build stays free of them; other builds (clang's fuzz build) only warn.
option(VANTIX_WARNINGS_AS_ERRORS "Fail the GCC build on a compiler warning" OFF)
function(vantix_warnings target)
  target_compile_options(${target} PRIVATE -Wall -Wextra)
  if(VANTIX_WARNINGS_AS_ERRORS AND CMAKE_CXX_COMPILER_ID STREQUAL "GNU")
    target_compile_options(${target} PRIVATE -Werror)
  endif()
endfunction()

# vantix_add_library(<target> <dependencies...>)
# Builds every .cpp of the current folder into one static library; a
# program's main.cpp stays out of it.
function(vantix_add_library target)
  file(GLOB_RECURSE sources CONFIGURE_DEPENDS
    ${CMAKE_CURRENT_SOURCE_DIR}/*.cpp ${CMAKE_CURRENT_SOURCE_DIR}/*.h)
  list(FILTER sources EXCLUDE REGEX "/main\\.cpp$")
  add_library(${target} STATIC ${sources})
  target_include_directories(${target} PUBLIC ${PROJECT_SOURCE_DIR})
  target_link_libraries(${target} PUBLIC ${ARGN})
  vantix_unity(${target} ${VANTIX_PCH_HEADERS})
  vantix_warnings(${target})
endfunction()

# vantix_add_test(<folder> <libraries...>)
# One GoogleTest executable per tested folder; each test suite is a CTest test.
# A "plugins" folder below holds libraries the tests load, built on their own.
function(vantix_add_test folder)
  file(GLOB_RECURSE sources CONFIGURE_DEPENDS
    ${CMAKE_CURRENT_SOURCE_DIR}/*.cpp ${CMAKE_CURRENT_SOURCE_DIR}/*.h)
  list(FILTER sources EXCLUDE REGEX "^${CMAKE_CURRENT_SOURCE_DIR}/plugins/")
  set(target test_${folder})
  add_executable(${target} ${sources})
  target_link_libraries(${target} PRIVATE ${ARGN} vantix_testmain GTest::gtest GTest::gmock)
  vantix_unity(${target} ${VANTIX_PCH_HEADERS} <gtest/gtest.h>
    ${PROJECT_SOURCE_DIR}/tests/common/printers.h)
  if(VANTIX_UNITY_BUILD)
    # gtest's printers for Qt types reach every file, as with the
    # precompiled header.
    target_compile_options(${target} PRIVATE "SHELL:-include ${PROJECT_SOURCE_DIR}/tests/common/printers.h")
  endif()
  vantix_warnings(${target})
  vantix_add_test_suites(${target} "${folder}.")
endfunction()

# vantix_add_test_suites(<target> <prefix>)
# One CTest test per GoogleTest suite of the target ("<prefix><Suite>"),
# listed when ctest starts, as gtest_discover_tests' PRE_TEST mode does:
# a process per case spent more time starting than testing.
set(VANTIX_TEST_SUITES_SCRIPT ${CMAKE_CURRENT_LIST_DIR}/VantixTestSuites.cmake)
function(vantix_add_test_suites target prefix)
  set(include_file "${CMAKE_CURRENT_BINARY_DIR}/${target}_suites_include.cmake")
  file(GENERATE OUTPUT "${include_file}" CONTENT
"set(VANTIX_TEST_EXECUTABLE [==[$<TARGET_FILE:${target}>]==])
set(VANTIX_TEST_PREFIX [==[${prefix}]==])
set(VANTIX_TEST_LIST [==[${CMAKE_CURRENT_BINARY_DIR}/${target}_suites.cmake]==])
set(VANTIX_TEST_WORKING_DIR [==[${CMAKE_CURRENT_BINARY_DIR}]==])
set(VANTIX_TEST_ENVIRONMENT [==[QT_QPA_PLATFORM=offscreen;LC_ALL=C.UTF-8]==])
set(VANTIX_TEST_CASE_SUITES [==[$<TARGET_PROPERTY:${target},VANTIX_TEST_CASE_SUITES>]==])
include([==[${VANTIX_TEST_SUITES_SCRIPT}]==])
")
  set_property(DIRECTORY APPEND PROPERTY TEST_INCLUDE_FILES "${include_file}")
endfunction()

# vantix_test_case_processes(<target> <suite>...)
# The named suites' cases run a process each, for cases that cannot share
# one (a parameterised suite is named with its prefix: "Sqlite/Suite").
function(vantix_test_case_processes target)
  set_property(TARGET ${target} APPEND PROPERTY VANTIX_TEST_CASE_SUITES ${ARGN})
endfunction()
