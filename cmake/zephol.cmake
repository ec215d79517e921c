# Helpers shared by every module's CMakeLists.txt.
#
#   zephol_library(<name> SOURCES a.cpp b.cpp DEPS zephol_util PkgConfig::GIT2)
#     builds the static library zephol_<name>; the engine folder is on the include path,
#     so code includes "util/fs.h", "zmd/parser.h", ...
#   zephol_test(<name> SOURCES x_test.cpp DEPS zephol_<module>)
#     builds one GoogleTest program and registers it with CTest under <name>. Tests can
#     include "support/testutil.h" (temporary folders, the built binaries, git).

# Several people build in one working tree: a source named in a CMakeLists.txt but not
# written yet is reported and left out, so the rest of the tree still configures.
function(zephol_existing_sources out)
  set(found "")
  foreach(src ${ARGN})
    if(IS_ABSOLUTE ${src})
      set(full ${src})
    else()
      set(full ${CMAKE_CURRENT_SOURCE_DIR}/${src})
    endif()
    if(EXISTS ${full})
      list(APPEND found ${src})
    else()
      message(WARNING "missing source ${full} (left out)")
    endif()
  endforeach()
  set(${out} ${found} PARENT_SCOPE)
endfunction()

function(zephol_library name)
  cmake_parse_arguments(ARG "" "" "SOURCES;DEPS" ${ARGN})
  zephol_existing_sources(ARG_SOURCES ${ARG_SOURCES})
  if(NOT ARG_SOURCES)
    set(ARG_SOURCES ${PROJECT_SOURCE_DIR}/cmake/empty.cpp)
  endif()
  add_library(zephol_${name} STATIC ${ARG_SOURCES})
  target_include_directories(zephol_${name} PUBLIC ${PROJECT_SOURCE_DIR}/engine)
  target_link_libraries(zephol_${name} PUBLIC ${ARG_DEPS})
endfunction()

function(zephol_test name)
  cmake_parse_arguments(ARG "" "" "SOURCES;DEPS" ${ARGN})
  list(LENGTH ARG_SOURCES wanted)
  zephol_existing_sources(ARG_SOURCES ${ARG_SOURCES})
  list(LENGTH ARG_SOURCES have)
  if(NOT wanted EQUAL have)
    return()
  endif()
  add_executable(${name} ${ARG_SOURCES})
  target_link_libraries(${name} PRIVATE ${ARG_DEPS} zephol_testutil GTest::gtest GTest::gtest_main GTest::gmock)
  add_test(NAME ${name} COMMAND ${name})
  set_tests_properties(${name} PROPERTIES ENVIRONMENT "ZEPHOL_TEST_BIN_DIR=${PROJECT_BINARY_DIR}")
endfunction()
