# Helpers shared by every folder's CMakeLists.txt.

# tl_include_interface(TARGET PUBLIC|PRIVATE FOLDER...)
# Gives TARGET an include folder of its own that holds only the named source
# folders (each a path from the source root, linked under the same path), so
# "platform/ui/View.h" is found by what links platform_ui and by nothing else.
function(tl_include_interface target scope)
  set(root ${CMAKE_BINARY_DIR}/include/${target})
  foreach(folder ${ARGN})
    if(NOT IS_DIRECTORY ${CMAKE_SOURCE_DIR}/${folder})
      message(FATAL_ERROR "${target}: source folder ${folder} is missing")
    endif()
    get_filename_component(parent ${root}/${folder} DIRECTORY)
    file(MAKE_DIRECTORY ${parent})
    file(CREATE_LINK ${CMAKE_SOURCE_DIR}/${folder} ${root}/${folder} SYMBOLIC)
  endforeach()
  target_include_directories(${target} ${scope} ${root})
endfunction()

# tl_platform_library(NAME DEPS <targets/imported libs>...)
# A platform folder becomes one shared library, platform_<NAME>, from every .cpp in the folder.
# DEPS are what the folder's code uses; their headers reach it through them alone.
function(tl_platform_library name)
  cmake_parse_arguments(ARG "" "" "DEPS" ${ARGN})
  file(GLOB sources CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/*.cpp)
  add_library(platform_${name} SHARED ${sources})
  tl_include_interface(platform_${name} PUBLIC platform/${name})
  target_link_libraries(platform_${name} PUBLIC ${ARG_DEPS})
  target_compile_definitions(platform_${name} PRIVATE TL_DEFAULT_DEVICE_ROOT="${TL_DEVICE_ROOT}")
  # Installed beside each other in a folder of their own (tunelet-desktop's install).
  set_target_properties(platform_${name} PROPERTIES INSTALL_RPATH "$ORIGIN")
  install(TARGETS platform_${name} LIBRARY DESTINATION ${TL_INSTALL_LIBDIR})
endfunction()

# tl_test(NAME SOURCES... DEPS...)
# One GoogleTest binary per area, drawing under the project's font
# configuration; each test case becomes a CTest test.
function(tl_test name)
  cmake_parse_arguments(ARG "" "" "SOURCES;DEPS" ${ARGN})
  add_executable(${name} ${ARG_SOURCES})
  target_link_libraries(${name} PRIVATE ${ARG_DEPS} GTest::gtest GTest::gmock GTest::gtest_main)
  tl_test_support(${name})
  target_compile_definitions(${name} PRIVATE TL_SOURCE_DIR="${CMAKE_SOURCE_DIR}" TL_BINARY_DIR="${CMAKE_BINARY_DIR}")
  gtest_discover_tests(${name} DISCOVERY_MODE PRE_TEST DISCOVERY_TIMEOUT 60)
endfunction()

# tl_test_support(TARGET)
# What every test binary has: the shared support ("support/..."), the pinned
# fonts and a copy of the staged device tree of its own (StagedDeviceCopy.h);
# TL_DEVICE_ROOT names the staged tree, to copy from and read, never to run on.
function(tl_test_support target)
  target_sources(${target} PRIVATE ${CMAKE_SOURCE_DIR}/tests/support/PinnedFontConfig.cpp
                 ${CMAKE_SOURCE_DIR}/tests/support/StagedDeviceCopy.cpp)
  target_link_libraries(${target} PRIVATE platform_base)
  target_include_directories(${target} PRIVATE ${CMAKE_SOURCE_DIR}/tests)
  target_compile_definitions(${target} PRIVATE TL_DEVICE_ROOT="${TL_DEVICE_ROOT}"
                             TL_TEST_FONTCONFIG="${CMAKE_SOURCE_DIR}/tests/support/fonts.conf")
endfunction()
