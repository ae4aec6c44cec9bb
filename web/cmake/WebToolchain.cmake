# Toolchain of the `web` preset: emscripten's own toolchain file, plus what
# the system packages need to serve a browser build.

# Emscripten's root: $EMSCRIPTEN, or the folder emcc on PATH really lives in.
if(NOT TB_EMSCRIPTEN_ROOT)
  if(DEFINED ENV{EMSCRIPTEN})
    set(TB_EMSCRIPTEN_ROOT "$ENV{EMSCRIPTEN}")
  else()
    find_program(TB_EMCC emcc)
    if(NOT TB_EMCC)
      message(FATAL_ERROR "emcc not found: install emscripten (tools/deps.sh web)")
    endif()
    get_filename_component(TB_EMCC_REAL "${TB_EMCC}" REALPATH)
    get_filename_component(TB_EMSCRIPTEN_ROOT "${TB_EMCC_REAL}" DIRECTORY)
  endif()
  set(TB_EMSCRIPTEN_ROOT "${TB_EMSCRIPTEN_ROOT}" CACHE PATH "Emscripten root folder")
endif()
include("${TB_EMSCRIPTEN_ROOT}/cmake/Modules/Platform/Emscripten.cmake")

# Build-time tools are compiled to wasm too and run under node. This
# emscripten loads a program's .wasm with fetch() whenever it exists, which
# fails for a file path under node 18+; without node's fetch it reads the
# file instead.
if(CMAKE_CROSSCOMPILING_EMULATOR)
  list(GET CMAKE_CROSSCOMPILING_EMULATOR 0 TB_NODE)
  execute_process(COMMAND "${TB_NODE}" --no-experimental-fetch -e ""
                  RESULT_VARIABLE TB_NODE_NO_FETCH OUTPUT_QUIET ERROR_QUIET)
  if(TB_NODE_NO_FETCH EQUAL 0)
    set(CMAKE_CROSSCOMPILING_EMULATOR "${TB_NODE};--no-experimental-fetch" CACHE STRING
        "Runs build-time tools compiled for the web" FORCE)
  endif()
endif()

# The link step runs emscripten's JS optimizer, which needs node's acorn
# module. A packaged acorn is not on node's default path, so pass NODE_PATH
# to every link.
if(NOT TB_NODE_PATH)
  if(DEFINED ENV{NODE_PATH})
    set(TB_NODE_PATH "$ENV{NODE_PATH}")
  else()
    foreach(dir /usr/share/nodejs /usr/lib/nodejs /usr/lib/node_modules /usr/local/lib/node_modules)
      if(EXISTS "${dir}/acorn/package.json")
        set(TB_NODE_PATH "${dir}")
        break()
      endif()
    endforeach()
  endif()
  set(TB_NODE_PATH "${TB_NODE_PATH}" CACHE STRING "NODE_PATH for emscripten's link step")
endif()
if(TB_NODE_PATH)
  set(CMAKE_C_LINKER_LAUNCHER "${CMAKE_COMMAND};-E;env;NODE_PATH=${TB_NODE_PATH}")
  set(CMAKE_CXX_LINKER_LAUNCHER "${CMAKE_COMMAND};-E;env;NODE_PATH=${TB_NODE_PATH}")
endif()

# Header-only libraries come from the system packages through a folder of
# links, so the rest of the system include folder stays out of the browser
# build. find_package() of them works as in the native build.
set(TB_WEB_INCLUDE "${CMAKE_BINARY_DIR}/web-include")
file(MAKE_DIRECTORY "${TB_WEB_INCLUDE}")
foreach(lib nlohmann glm stb)
  if(EXISTS "/usr/include/${lib}" AND NOT EXISTS "${TB_WEB_INCLUDE}/${lib}")
    file(CREATE_LINK "/usr/include/${lib}" "${TB_WEB_INCLUDE}/${lib}" SYMBOLIC)
  endif()
endforeach()
# stb's own headers are also reached without the folder ("stb_image.h").
set(CMAKE_C_FLAGS_INIT "-isystem ${TB_WEB_INCLUDE} -isystem ${TB_WEB_INCLUDE}/stb")
set(CMAKE_CXX_FLAGS_INIT "-isystem ${TB_WEB_INCLUDE} -isystem ${TB_WEB_INCLUDE}/stb")

set(TB_WEB_PACKAGES "${CMAKE_BINARY_DIR}/web-packages")
# name: package; target: its imported target; version: the system package's.
function(tb_web_header_package name target)
  set(version "0")
  foreach(f "/usr/share/cmake/${name}/${name}ConfigVersion.cmake" "/usr/lib/cmake/${name}/${name}ConfigVersion.cmake")
    if(EXISTS "${f}")
      file(STRINGS "${f}" line REGEX "^set\\(PACKAGE_VERSION \"[0-9.]+\"\\)")
      string(REGEX MATCH "[0-9.]+" version "${line}")
      break()
    endif()
  endforeach()
  set(dir "${TB_WEB_PACKAGES}/${name}")
  file(WRITE "${dir}/${name}Config.cmake"
    "if(NOT TARGET ${target})\n"
    "  add_library(${target} INTERFACE IMPORTED)\n"
    "  set_target_properties(${target} PROPERTIES INTERFACE_INCLUDE_DIRECTORIES \"${TB_WEB_INCLUDE}\")\n"
    "endif()\n")
  # Same major version, at least the one asked for; headers fit any word size.
  file(WRITE "${dir}/${name}ConfigVersion.cmake"
    "set(PACKAGE_VERSION \"${version}\")\n"
    "string(REGEX MATCH \"^[0-9]+\" _major \"\${PACKAGE_VERSION}\")\n"
    "if(PACKAGE_FIND_VERSION AND (PACKAGE_VERSION VERSION_LESS PACKAGE_FIND_VERSION OR NOT PACKAGE_FIND_VERSION_MAJOR STREQUAL _major))\n"
    "  set(PACKAGE_VERSION_COMPATIBLE FALSE)\n"
    "else()\n"
    "  set(PACKAGE_VERSION_COMPATIBLE TRUE)\n"
    "  if(PACKAGE_FIND_VERSION STREQUAL PACKAGE_VERSION)\n"
    "    set(PACKAGE_VERSION_EXACT TRUE)\n"
    "  endif()\n"
    "endif()\n")
  set(${name}_DIR "${dir}" CACHE PATH "Header-only package for the browser build" FORCE)
endfunction()
tb_web_header_package(nlohmann_json nlohmann_json::nlohmann_json)
tb_web_header_package(glm glm::glm)
