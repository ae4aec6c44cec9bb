# Shared build helpers for every module.

set(TB_ROOT ${CMAKE_CURRENT_SOURCE_DIR})
set(TB_CONTENT_DIR ${TB_ROOT}/content)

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
  gtest_discover_tests(${name} WORKING_DIRECTORY ${TB_ROOT} DISCOVERY_TIMEOUT 60)
endfunction()
