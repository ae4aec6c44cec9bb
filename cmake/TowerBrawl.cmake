# Shared build helpers for every module.

set(TB_ROOT ${CMAKE_CURRENT_SOURCE_DIR})
set(TB_CONTENT_DIR ${TB_ROOT}/content)

# Content loading reports bad data by throwing and catching; emscripten
# leaves catching out unless asked, and a throw would then stop the game.
# WebAssembly's own exceptions, not the JavaScript-emulated ones: with those,
# every call that may throw out of a function with destructors went through
# a JavaScript trampoline, several times slower for RAII code and JSON
# parsing. Emscripten ships its C++ runtime prebuilt for this mode.
if(EMSCRIPTEN)
  add_compile_options(-fwasm-exceptions)
  add_link_options(-fwasm-exceptions)
endif()

add_library(tb_warnings INTERFACE)
if(CMAKE_CXX_COMPILER_ID MATCHES "GNU|Clang")
  target_compile_options(tb_warnings INTERFACE -Wall -Wextra)
  if(CMAKE_CXX_COMPILER_ID MATCHES "Clang")
    # clang 14 only has the experimental coroutine header; its deprecation note is noise.
    target_compile_options(tb_warnings INTERFACE -Wno-deprecated-experimental-coroutine -Wno-unknown-warning-option)
  endif()
  if(TB_WERROR)
    target_compile_options(tb_warnings INTERFACE -Werror)
  endif()
endif()

# tb_module(name SOURCES ... DEPS ...): a static library whose headers are
# included by their path from the project root ("engine/core/Log.h").
function(tb_module name)
  cmake_parse_arguments(M "" "" "SOURCES;DEPS;PRIVATE_DEPS" ${ARGN})
  add_library(${name} STATIC ${M_SOURCES})
  target_include_directories(${name} PUBLIC ${TB_ROOT})
  target_link_libraries(${name} PUBLIC ${M_DEPS} PRIVATE tb_warnings ${M_PRIVATE_DEPS})
endfunction()

if(NOT EMSCRIPTEN AND TB_BUILD_TESTS)
  find_package(GTest REQUIRED)
  include(GoogleTest)
endif()

# tb_test(name SOURCES ... DEPS ...): one GoogleTest executable registered
# with CTest. Tests run from the project root so content paths resolve.
function(tb_test name)
  cmake_parse_arguments(T "" "" "SOURCES;DEPS" ${ARGN})
  add_executable(${name} ${T_SOURCES})
  target_link_libraries(${name} PRIVATE ${T_DEPS} GTest::gtest GTest::gtest_main tb_warnings)
  target_compile_definitions(${name} PRIVATE TB_SOURCE_ROOT="${TB_ROOT}")
  # Tests never write into the player's own data folder.
  gtest_discover_tests(${name} WORKING_DIRECTORY ${TB_ROOT} DISCOVERY_TIMEOUT 60
                       PROPERTIES ENVIRONMENT "XDG_DATA_HOME=${CMAKE_BINARY_DIR}/test-data-home")
endfunction()

# tb_window_test(name COMMAND exe args...): a test that needs a real window.
# It runs under Xvfb; window tests share one lock because parallel
# `xvfb-run -a` calls can race for the same display number. Skipped (77)
# where xvfb-run is missing.
find_program(TB_XVFB_RUN xvfb-run)
function(tb_window_test name)
  cmake_parse_arguments(W "" "WORKING_DIRECTORY" "COMMAND" ${ARGN})
  if(NOT W_WORKING_DIRECTORY)
    set(W_WORKING_DIRECTORY ${TB_ROOT})
  endif()
  if(TB_XVFB_RUN)
    add_test(NAME ${name} COMMAND ${TB_XVFB_RUN} -a -s "-screen 0 540x960x24" ${W_COMMAND}
             WORKING_DIRECTORY ${W_WORKING_DIRECTORY})
    # The GL driver keeps a few allocations until exit; unit tests check our own leaks.
    set_tests_properties(${name} PROPERTIES RESOURCE_LOCK tb_xvfb ENVIRONMENT "ASAN_OPTIONS=detect_leaks=0")
  else()
    add_test(NAME ${name} COMMAND sh -c "echo 'xvfb-run is not installed: skipped'; exit 77")
    set_tests_properties(${name} PROPERTIES SKIP_RETURN_CODE 77)
  endif()
endfunction()

# A check of the real game in its window: <name>_check is built from SOURCE
# and run under Xvfb as `<check> <towerbrawl> [ARGS...] <build folder>/<OUT>`
# (OUT: "out" by default).
function(tb_game_window_check name)
  cmake_parse_arguments(G "" "SOURCE;OUT" "ARGS" ${ARGN})
  if(NOT TARGET tb_render OR NOT TARGET tb_window)
    return()
  endif()
  if(NOT G_OUT)
    set(G_OUT out)
  endif()
  find_package(nlohmann_json 3.9 REQUIRED)
  add_executable(${name}_check ${G_SOURCE})
  target_link_libraries(${name}_check PRIVATE tb_pixel_check tb_game_run nlohmann_json::nlohmann_json tb_warnings)
  add_dependencies(${name}_check towerbrawl)
  tb_window_test(${name}
    COMMAND $<TARGET_FILE:${name}_check> $<TARGET_FILE:towerbrawl> ${G_ARGS} ${CMAKE_CURRENT_BINARY_DIR}/${G_OUT})
endfunction()
