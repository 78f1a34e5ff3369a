# Helpers shared by every subsystem folder.

# Headers that most translation units include, precompiled once per target.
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

function(vantix_warnings target)
  target_compile_options(${target} PRIVATE -Wall -Wextra)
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
  target_precompile_headers(${target} PRIVATE ${VANTIX_PCH_HEADERS})
  vantix_warnings(${target})
endfunction()

# vantix_add_test(<folder> <libraries...>)
# One GoogleTest executable per tested folder; each test case is its own CTest test.
# A "plugins" folder below holds libraries the tests load, built on their own.
function(vantix_add_test folder)
  file(GLOB_RECURSE sources CONFIGURE_DEPENDS
    ${CMAKE_CURRENT_SOURCE_DIR}/*.cpp ${CMAKE_CURRENT_SOURCE_DIR}/*.h)
  list(FILTER sources EXCLUDE REGEX "^${CMAKE_CURRENT_SOURCE_DIR}/plugins/")
  set(target test_${folder})
  add_executable(${target} ${sources})
  target_link_libraries(${target} PRIVATE ${ARGN} vantix_testmain GTest::gtest GTest::gmock)
  target_precompile_headers(${target} PRIVATE ${VANTIX_PCH_HEADERS} <gtest/gtest.h>
    ${PROJECT_SOURCE_DIR}/tests/common/printers.h)
  vantix_warnings(${target})
  gtest_discover_tests(${target}
    DISCOVERY_MODE PRE_TEST
    PROPERTIES ENVIRONMENT "QT_QPA_PLATFORM=offscreen;LC_ALL=C.UTF-8"
    TEST_PREFIX "${folder}.")
endfunction()
