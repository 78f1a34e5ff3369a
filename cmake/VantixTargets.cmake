# Helpers shared by every subsystem folder.

set(VANTIX_PCH_HEADERS
  <QtCore/QString>
  <QtCore/QStringList>
  <QtCore/QByteArray>
  <QtCore/QList>
  <QtCore/QHash>
  <QtCore/QMap>
  <QtCore/QVariant>
  <QtCore/QDateTime>
  <QtCore/QFile>
  <QtCore/QDir>
  <QtCore/QObject>
  <QtGui/QColor>
  <QtGui/QImage>
  <QtGui/QPainter>
  <QtWidgets/QWidget>
  <functional>
  <memory>
  <optional>
  <vector>)

function(vantix_warnings target)
  target_compile_options(${target} PRIVATE -Wall -Wextra)
endfunction()

# vantix_add_library(<target> <dependencies...>)
# Builds every .cpp of the current folder into one static library.
function(vantix_add_library target)
  file(GLOB_RECURSE sources CONFIGURE_DEPENDS
    ${CMAKE_CURRENT_SOURCE_DIR}/*.cpp ${CMAKE_CURRENT_SOURCE_DIR}/*.h)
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
