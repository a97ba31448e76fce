# Helpers shared by every folder: libraries, programs and tests are declared alike.
include_guard(GLOBAL)

# qx_library(name SOURCES ... [LIBS ...])
function(qx_library name)
  cmake_parse_arguments(A "" "" "SOURCES;LIBS" ${ARGN})
  add_library(${name} STATIC ${A_SOURCES})
  target_include_directories(${name} PUBLIC ${PROJECT_SOURCE_DIR})
  if(A_LIBS)
    target_link_libraries(${name} PUBLIC ${A_LIBS})
  endif()
endfunction()

# qx_program(name SOURCES ... [LIBS ...]): an installed program, placed in build/bin.
function(qx_program name)
  cmake_parse_arguments(A "" "" "SOURCES;LIBS" ${ARGN})
  add_executable(${name} ${A_SOURCES})
  target_include_directories(${name} PRIVATE ${PROJECT_SOURCE_DIR})
  target_link_libraries(${name} PRIVATE ${A_LIBS})
  set_target_properties(${name} PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${PROJECT_BINARY_DIR}/bin)
endfunction()

# qx_tool(name SOURCES ... [LIBS ...]): a developer tool (not installed), placed in build/tools.
function(qx_tool name)
  cmake_parse_arguments(A "" "" "SOURCES;LIBS" ${ARGN})
  add_executable(${name} ${A_SOURCES})
  target_include_directories(${name} PRIVATE ${PROJECT_SOURCE_DIR})
  target_link_libraries(${name} PRIVATE ${A_LIBS})
  set_target_properties(${name} PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${PROJECT_BINARY_DIR}/tools)
endfunction()

# qx_test(name SOURCES ... [LIBS ...] [TIMEOUT seconds]): a GoogleTest executable run by CTest.
# Tests run with QX_BIN (programs), QX_TOOLS (developer tools) and QX_SOURCE in the environment.
function(qx_test name)
  cmake_parse_arguments(A "" "TIMEOUT" "SOURCES;LIBS" ${ARGN})
  add_executable(${name} ${A_SOURCES})
  target_include_directories(${name} PRIVATE ${PROJECT_SOURCE_DIR})
  target_link_libraries(${name} PRIVATE ${A_LIBS} GTest::gtest GTest::gmock GTest::gtest_main)
  set_target_properties(${name} PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${PROJECT_BINARY_DIR}/tests)
  add_test(NAME ${name} COMMAND ${name})
  if(NOT A_TIMEOUT)
    set(A_TIMEOUT 300)
  endif()
  set_tests_properties(${name} PROPERTIES TIMEOUT ${A_TIMEOUT}
    ENVIRONMENT "QX_BIN=${PROJECT_BINARY_DIR}/bin;QX_TOOLS=${PROJECT_BINARY_DIR}/tools;QX_SOURCE=${PROJECT_SOURCE_DIR};QX_BUILD=${PROJECT_BINARY_DIR}")
endfunction()

# qx_test_glob(LIBS ...): one test executable per test_*.cpp file of the current folder.
function(qx_test_glob)
  cmake_parse_arguments(A "" "TIMEOUT" "LIBS" ${ARGN})
  file(GLOB files CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/test_*.cpp)
  foreach(f IN LISTS files)
    get_filename_component(name ${f} NAME_WE)
    qx_test(${name} SOURCES ${f} LIBS ${A_LIBS} TIMEOUT ${A_TIMEOUT})
  endforeach()
endfunction()

# qx_fuzz(name SOURCES ... [LIBS ...]): a libFuzzer target of a file-format reader, built only
# by clang (the fuzz build of ./build.sh test) and collected under the target `fuzz_targets`.
function(qx_fuzz name)
  if(NOT CMAKE_CXX_COMPILER_ID MATCHES "Clang")
    return()
  endif()
  cmake_parse_arguments(A "" "" "SOURCES;LIBS" ${ARGN})
  add_executable(${name} ${A_SOURCES})
  target_include_directories(${name} PRIVATE ${PROJECT_SOURCE_DIR})
  target_compile_options(${name} PRIVATE -fsanitize=fuzzer)
  target_link_libraries(${name} PRIVATE ${A_LIBS} -fsanitize=fuzzer)
  set_target_properties(${name} PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${PROJECT_BINARY_DIR}/fuzz)
  if(NOT TARGET fuzz_targets)
    add_custom_target(fuzz_targets)
  endif()
  add_dependencies(fuzz_targets ${name})
endfunction()
