# Helpers shared by every folder: libraries, programs and tests are declared alike, and so is
# what `cmake --install` puts where.
include_guard(GLOBAL)
include(GNUInstallDirs)

# Where an installation puts the system's shared files (found along QXPATH like any data file)
# and the demo installation, both relative to the install prefix.
set(QX_INSTALL_SHAREDIR ${CMAKE_INSTALL_DATADIR}/qx)
set(QX_INSTALL_DEMODIR ${QX_INSTALL_SHAREDIR}/demo)

# qx_library(name SOURCES ... [LIBS ...])
function(qx_library name)
  cmake_parse_arguments(A "" "" "SOURCES;LIBS" ${ARGN})
  add_library(${name} STATIC ${A_SOURCES})
  target_include_directories(${name} PUBLIC ${PROJECT_SOURCE_DIR})
  if(A_LIBS)
    target_link_libraries(${name} PUBLIC ${A_LIBS})
  endif()
endfunction()

# qx_program(name SOURCES ... [LIBS ...]): an installed program, placed in build/bin and
# installed into <prefix>/bin. The names are collected in the global property QX_PROGRAMS.
function(qx_program name)
  cmake_parse_arguments(A "" "" "SOURCES;LIBS" ${ARGN})
  add_executable(${name} ${A_SOURCES})
  target_include_directories(${name} PRIVATE ${PROJECT_SOURCE_DIR})
  target_link_libraries(${name} PRIVATE ${A_LIBS})
  set_target_properties(${name} PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${PROJECT_BINARY_DIR}/bin)
  install(TARGETS ${name} RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
  set_property(GLOBAL APPEND PROPERTY QX_PROGRAMS ${name})
endfunction()

# qx_install_beside_programs(FILE...): built files that a program loads only from its own
# directory (the graphics kernels), installed into <prefix>/bin as plain files (mode 0644).
function(qx_install_beside_programs)
  install(FILES ${ARGN} DESTINATION ${CMAKE_INSTALL_BINDIR})
endfunction()

# qx_install_shared(FILE...): shared files of the system (terminal list, error texts, display
# and printer drivers, the tools' own programs and help), installed into <prefix>/share/qx.
function(qx_install_shared)
  install(FILES ${ARGN} DESTINATION ${QX_INSTALL_SHAREDIR})
endfunction()

# qx_install_demo(FILE...): files of the demo installation, installed into
# <prefix>/share/qx/demo.
# qx_install_demo(MATCHING PATTERN...): the files of the built demo (${QX_DEMO_DIR}) whose names
# match one of the patterns, for files whose names the build does not list (database files).
function(qx_install_demo)
  cmake_parse_arguments(A "" "" "MATCHING" ${ARGN})
  if(A_MATCHING)
    set(patterns)
    foreach(p IN LISTS A_MATCHING)
      list(APPEND patterns PATTERN ${p})
    endforeach()
    install(DIRECTORY ${QX_DEMO_DIR}/ DESTINATION ${QX_INSTALL_DEMODIR} FILES_MATCHING ${patterns})
  endif()
  if(A_UNPARSED_ARGUMENTS)
    install(FILES ${A_UNPARSED_ARGUMENTS} DESTINATION ${QX_INSTALL_DEMODIR})
  endif()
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

# qx_run_needs(TESTS ... PROGRAMS ... PARTS ...): the test executables (those that exist) that
# run built programs depend on them and on the parts of the demo installation (those defined).
function(qx_run_needs)
  cmake_parse_arguments(A "" "" "TESTS;PROGRAMS;PARTS" ${ARGN})
  foreach(t IN LISTS A_TESTS)
    if(NOT TARGET ${t})
      continue()
    endif()
    add_dependencies(${t} ${A_PROGRAMS})
    foreach(part IN LISTS A_PARTS)
      if(TARGET ${part})
        add_dependencies(${t} ${part})
      endif()
    endforeach()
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
