# Every target of the project gets the same warnings (as errors) and, when asked, the sanitizers.
add_library(bingo_options INTERFACE)
target_compile_options(bingo_options INTERFACE -Wall -Wextra -Werror)
# g++ 12 at -O2/-O3 reports std::string concatenation as overlapping memcpy (a known false positive).
if(CMAKE_CXX_COMPILER_ID STREQUAL "GNU" AND CMAKE_CXX_COMPILER_VERSION VERSION_LESS 13)
  target_compile_options(bingo_options INTERFACE -Wno-restrict)
endif()
if(BINGO_SANITIZE)
  target_compile_options(bingo_options INTERFACE -fsanitize=address,undefined -fno-omit-frame-pointer
                                                 -fno-sanitize-recover=undefined)
  target_link_options(bingo_options INTERFACE -fsanitize=address,undefined)
endif()

# A game folder is one static library made of every source in it (sub-folders included).
function(bingo_library name)
  cmake_parse_arguments(ARG "" "" "DEPENDS" ${ARGN})
  file(GLOB_RECURSE sources CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/*.cpp)
  if(NOT sources)
    # A folder whose code has not arrived yet still gives a target to link against.
    set(sources ${CMAKE_SOURCE_DIR}/cmake/empty.cpp)
  endif()
  add_library(${name} STATIC ${sources})
  target_include_directories(${name} PUBLIC ${CMAKE_SOURCE_DIR})
  target_link_libraries(${name} PUBLIC bingo_options ${ARG_DEPENDS})
  # The game folders link in a cycle; the linker sees the whole cycle this many times over.
  set_property(TARGET ${name} PROPERTY LINK_INTERFACE_MULTIPLICITY 4)
  # The test programs link every game library through one shared library (tests/CMakeLists.txt).
  set_property(GLOBAL APPEND PROPERTY BINGO_GAME_LIBRARIES ${name})
endfunction()
