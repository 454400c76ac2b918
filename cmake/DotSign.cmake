# Shared helpers for the per-folder CMakeLists.

# The version lives here and nowhere else.
set(DOTSIGN_VERSION ${PROJECT_VERSION})

function(dotsign_warnings target)
  target_compile_options(${target} PRIVATE -Wall -Wextra -Wno-unused-parameter)
  if(DOTSIGN_WERROR)
    target_compile_options(${target} PRIVATE -Werror)
  endif()
endfunction()

# Precompiled headers: the Qt, standard and GoogleTest headers nearly every
# file includes are parsed once per group and the result reused by every
# target of the group (REUSE_FROM). A reused header is only valid for targets
# compiled with the same options and with the same definitions of the macros
# its headers look at; -Winvalid-pch (an error under -Werror) says when that
# breaks. Hence the groups: core (Qt Core/Gui), widgets (+ Qt Widgets), and
# the same two for tests (+ GoogleTest). QtTest stays out: its headers change
# with QT_WIDGETS_LIB, QT_NETWORK_LIB and QT_TESTCASE_BUILDDIR, which differ
# between test programs. Project headers stay out too: they change often, and
# a change to a precompiled header recompiles the whole group.
option(DOTSIGN_PCH "Precompile the Qt/GoogleTest headers nearly every file includes" ON)
set(DOTSIGN_PCH_core
    <algorithm> <array> <cstdint> <functional> <map> <memory> <optional> <vector>
    <QByteArray> <QColor> <QCoreApplication> <QDateTime> <QDir> <QFile> <QFileInfo> <QHash> <QImage> <QList>
    <QObject> <QPainter> <QString> <QStringList>)
set(DOTSIGN_PCH_widgets
    ${DOTSIGN_PCH_core}
    <QAction> <QBoxLayout> <QCheckBox> <QComboBox> <QDialog> <QDialogButtonBox> <QGroupBox> <QLabel> <QLineEdit>
    <QPushButton> <QSpinBox> <QTreeWidget> <QWidget>)
set(DOTSIGN_PCH_test ${DOTSIGN_PCH_core} <QTemporaryDir> <gtest/gtest.h>)
set(DOTSIGN_PCH_test_widgets ${DOTSIGN_PCH_widgets} <QTemporaryDir> <gtest/gtest.h>)

# Gives `target` the precompiled headers of `group`: the first target of a
# group compiles them, the others reuse its result.
function(dotsign_precompile target group)
  if(NOT DOTSIGN_PCH)
    return()
  endif()
  get_property(host GLOBAL PROPERTY DOTSIGN_PCH_HOST_${group})
  # Clang refuses a precompiled header when a -D macro has another value than
  # when it was made, whether the headers look at it or not (the test folders'
  # QT_TESTCASE_BUILDDIR differ), so there each target makes its own.
  if(host AND CMAKE_CXX_COMPILER_ID STREQUAL "GNU")
    target_precompile_headers(${target} REUSE_FROM ${host})
  else()
    target_precompile_headers(${target} PRIVATE ${DOTSIGN_PCH_${group}})
    set_property(GLOBAL PROPERTY DOTSIGN_PCH_HOST_${group} ${target})
  endif()
endfunction()

# A static library made of every .cpp/.h in the folder (so that several people
# can add files to one folder without touching its CMakeLists.txt). PCH names
# its precompiled header group (core unless given).
function(dotsign_library name)
  cmake_parse_arguments(ARG "" "PCH" "LIBS" ${ARGN})
  file(GLOB sources CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/*.cpp ${CMAKE_CURRENT_SOURCE_DIR}/*.h
       ${CMAKE_CURRENT_SOURCE_DIR}/*.qrc)
  if(NOT sources)
    # A folder whose first files have not landed yet still gives a library to link.
    set(stub ${CMAKE_CURRENT_BINARY_DIR}/${name}_empty.cpp)
    file(WRITE ${stub} "// no sources yet\n")
    set(sources ${stub})
  endif()
  add_library(dotsign_${name} STATIC ${sources})
  target_include_directories(dotsign_${name} PUBLIC ${PROJECT_SOURCE_DIR})
  target_link_libraries(dotsign_${name} PUBLIC ${ARG_LIBS})
  target_compile_definitions(dotsign_${name} PUBLIC DOTSIGN_VERSION="${DOTSIGN_VERSION}")
  dotsign_warnings(dotsign_${name})
  if(NOT ARG_PCH)
    set(ARG_PCH core)
  endif()
  dotsign_precompile(dotsign_${name} ${ARG_PCH})
endfunction()
