# The folder targets. See the scheme at the top of the root CMakeLists.txt.

# jv_<folder>, without "src/" and with "/" as "_": kit/ui -> jv_kit_ui, src/screens/account ->
# jv_screens_account, peer/demo -> jv_peer_demo. Imported targets (with "::") pass through.
function(jv_target_name out folder)
  if(folder MATCHES "::")
    set(${out} ${folder} PARENT_SCOPE)
    return()
  endif()
  string(REGEX REPLACE "^src/" "" spelled ${folder})
  string(REPLACE "/" "_" name "jv_${spelled}")
  set(${out} ${name} PARENT_SCOPE)
endfunction()

function(jv_target_names out)
  set(names)
  foreach(dep ${ARGN})
    jv_target_name(n ${dep})
    list(APPEND names ${n})
  endforeach()
  set(${out} ${names} PARENT_SCOPE)
endfunction()

# A folder's headers are reachable only through a directory of its own that holds one link to
# the folder under the path the includes spell ("kit/ui/View.h", "storage/IWDB.h"): a target
# sees the headers of the folders it links, and no others.
function(jv_folder_include_root out folder name)
  string(REGEX REPLACE "^src/" "" spelled ${folder})
  set(root ${CMAKE_BINARY_DIR}/include/${name})
  get_filename_component(parent ${root}/${spelled} DIRECTORY)
  file(MAKE_DIRECTORY ${parent})
  file(CREATE_LINK ${CMAKE_SOURCE_DIR}/${folder} ${root}/${spelled} SYMBOLIC)
  set(${out} ${root} PARENT_SCOPE)
endfunction()

# jv_folder(<folder> [PUBLIC <dep>...] [PRIVATE <dep>...])
# One library of the folder's own sources (not its sub-folders', not main.cpp). A dep is a folder
# (kit/base, src/config) or an imported target (PkgConfig::CURL). PUBLIC: what the folder's
# headers include; PRIVATE: what only its sources include.
function(jv_folder folder)
  cmake_parse_arguments(arg "" "" "PUBLIC;PRIVATE" ${ARGN})
  jv_target_name(name ${folder})
  file(GLOB sources CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/${folder}/*.cpp)
  list(FILTER sources EXCLUDE REGEX "/main\\.cpp$")
  jv_folder_include_root(include_root ${folder} ${name})
  jv_target_names(public ${arg_PUBLIC})
  jv_target_names(private ${arg_PRIVATE})
  if(sources)
    add_library(${name} STATIC ${sources})
    target_include_directories(${name} PUBLIC ${include_root})
    target_link_libraries(${name} PUBLIC ${public} PRIVATE ${private})
  else()
    add_library(${name} INTERFACE)
    target_include_directories(${name} INTERFACE ${include_root})
    target_link_libraries(${name} INTERFACE ${public} ${private})
  endif()
endfunction()

# jv_tests(<test folder> <dep>...): one GoogleTest executable of the folder's sources, named
# test_<path below tests/> (tests/kit/ui -> test_kit_ui), each test case its own CTest entry.
# Tests see the folders they link, plus tests/ itself for shared fixtures ("tests/kit/...").
set(JV_LONG_TEST_FOLDERS tests/e2e tests/realservers)
function(jv_tests dir)
  file(GLOB_RECURSE found CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/${dir}/*.cpp)
  if(NOT found)
    return()
  endif()
  string(REGEX REPLACE "^tests/" "" below ${dir})
  string(REPLACE "/" "_" name "test_${below}")
  jv_target_names(deps ${ARGN})
  add_executable(${name} ${found})
  target_include_directories(${name} PRIVATE ${JV_TESTS_INCLUDE_ROOT})
  target_link_libraries(${name} PRIVATE ${deps} GTest::gtest GTest::gmock GTest::gtest_main)
  target_compile_definitions(${name} PRIVATE JV_TEST_DATA_DIR="${CMAKE_SOURCE_DIR}/tests/data"
                                              JV_BUNDLE_DIR="${JV_BUNDLE_DIR}")
  # A fresh clone has no timings for ctest to order by: the folders whose tests each take seconds
  # (whole roads through the app, real servers) go first, so the longest ones do not start last
  # and leave the other cores idle at the end of a parallel run.
  set(cost 1)
  if(dir IN_LIST JV_LONG_TEST_FOLDERS)
    set(cost 100)
  endif()
  gtest_discover_tests(${name} DISCOVERY_MODE PRE_TEST DISCOVERY_TIMEOUT 60
                       PROPERTIES TIMEOUT 300 COST ${cost})
endfunction()
