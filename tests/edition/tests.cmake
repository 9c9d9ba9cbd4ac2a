# Tests of the edition tool and of the sample edition it builds.
find_package(nlohmann_json 3 REQUIRED)
# zlib: the reference the checksum's values are checked against.
find_package(ZLIB REQUIRED)
file(GLOB EDITION_TEST_SOURCES CONFIGURE_DEPENDS ${CMAKE_CURRENT_LIST_DIR}/*_test.cpp)
# Loaded into the tool by the tests that make a step of a build fail.
add_library(volantis_fault_shim SHARED ${CMAKE_CURRENT_LIST_DIR}/fault_shim.cpp)
target_link_libraries(volantis_fault_shim PRIVATE dl)
add_executable(volantis_edition_tests ${EDITION_TEST_SOURCES})
target_link_libraries(volantis_edition_tests PRIVATE volantis_test_support volantis_edition volantis_tables
  nlohmann_json::nlohmann_json ZLIB::ZLIB GTest::gtest GTest::gtest_main)
target_compile_definitions(volantis_edition_tests PRIVATE
  VOLANTIS_SOURCE_DIR="${CMAKE_SOURCE_DIR}"
  VOLANTIS_EDITION_TOOL="$<TARGET_FILE:volantis-edition>"
  VOLANTIS_BROWSER="$<TARGET_FILE:volantis>"
  VOLANTIS_BOOTSTRAP_TOOL="$<TARGET_FILE:volantis-edition-bootstrap>"
  VOLANTIS_CXX="${CMAKE_CXX_COMPILER}"
  VOLANTIS_FAULT_SHIM="$<TARGET_FILE:volantis_fault_shim>"
  VOLANTIS_SCALE_DIR="${CMAKE_BINARY_DIR}/scale-edition")
add_dependencies(volantis_edition_tests volantis-edition volantis volantis-edition-bootstrap volantis_fault_shim volantis_scale_edition)
gtest_discover_tests(volantis_edition_tests DISCOVERY_TIMEOUT 60)
