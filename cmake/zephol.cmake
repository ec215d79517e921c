# Helpers shared by every module's CMakeLists.txt.
#
#   zephol_library(<name> SOURCES a.cpp b.cpp DEPS zephol_util PkgConfig::GIT2)
#     builds the static library zephol_<name>; the engine folder is on the include path,
#     so code includes "util/fs.h", "zmd/parser.h", ...
#   zephol_test(<name> SOURCES x_test.cpp DEPS zephol_<module>)
#     builds one GoogleTest program and registers it with CTest under <name>. Tests can
#     include "support/testutil.h" (temporary folders, the built binaries, git).

# A source named in a CMakeLists.txt that does not exist fails the configuration: a
# module or test silently left out would only show up as a missing method or test.
function(zephol_existing_sources out)
  foreach(src ${ARGN})
    if(IS_ABSOLUTE ${src})
      set(full ${src})
    else()
      set(full ${CMAKE_CURRENT_SOURCE_DIR}/${src})
    endif()
    if(NOT EXISTS ${full})
      message(FATAL_ERROR "missing source ${full}")
    endif()
  endforeach()
  set(${out} ${ARGN} PARENT_SCOPE)
endfunction()

function(zephol_library name)
  cmake_parse_arguments(ARG "" "" "SOURCES;DEPS" ${ARGN})
  if(NOT ARG_SOURCES)
    message(FATAL_ERROR "zephol_library(${name}) names no sources")
  endif()
  zephol_existing_sources(ARG_SOURCES ${ARG_SOURCES})
  add_library(zephol_${name} STATIC ${ARG_SOURCES})
  target_include_directories(zephol_${name} PUBLIC ${PROJECT_SOURCE_DIR}/engine)
  target_link_libraries(zephol_${name} PUBLIC ${ARG_DEPS})
endfunction()

function(zephol_test name)
  cmake_parse_arguments(ARG "" "" "SOURCES;DEPS" ${ARGN})
  zephol_existing_sources(ARG_SOURCES ${ARG_SOURCES})
  add_executable(${name} ${ARG_SOURCES})
  target_link_libraries(${name} PRIVATE ${ARG_DEPS} zephol_testutil GTest::gtest GTest::gtest_main GTest::gmock)
  add_test(NAME ${name} COMMAND ${name})
  set_tests_properties(${name} PROPERTIES ENVIRONMENT "ZEPHOL_TEST_BIN_DIR=${PROJECT_BINARY_DIR}")
endfunction()
