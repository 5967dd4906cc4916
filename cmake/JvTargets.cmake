# Libraries take every source below their folder, so adding a file never means editing CMake.
function(jv_glob_sources out dir)
  file(GLOB_RECURSE found CONFIGURE_DEPENDS ${dir}/*.cpp ${dir}/*.c)
  set(${out} ${found} PARENT_SCOPE)
endfunction()

# One GoogleTest executable per test folder; each test case runs as its own CTest entry.
function(jv_add_test_folder name dir)
  file(GLOB_RECURSE found CONFIGURE_DEPENDS ${dir}/*.cpp)
  if(NOT found)
    return()
  endif()
  add_executable(${name} ${found})
  target_link_libraries(${name} PRIVATE ${ARGN} jv_kit_testing GTest::gtest GTest::gmock GTest::gtest_main)
  target_compile_definitions(${name} PRIVATE JV_TEST_DATA_DIR="${CMAKE_SOURCE_DIR}/tests/data"
                                              JV_BUNDLE_DIR="${JV_BUNDLE_DIR}")
  gtest_discover_tests(${name} DISCOVERY_MODE PRE_TEST DISCOVERY_TIMEOUT 60
                       PROPERTIES TIMEOUT 300)
endfunction()
