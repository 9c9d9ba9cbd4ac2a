# Unit tests of the terminal layer: key decoding, key scripts, the screen
# placement and the presenter's changed-cell output.
file(GLOB TERM_TEST_SOURCES CONFIGURE_DEPENDS ${CMAKE_CURRENT_LIST_DIR}/*_test.cpp)
add_executable(volantis_term_tests ${TERM_TEST_SOURCES})
target_link_libraries(volantis_term_tests PRIVATE volantis_test_support volantis_term
                      volantis_tables
                      GTest::gtest GTest::gtest_main)
gtest_discover_tests(volantis_term_tests DISCOVERY_TIMEOUT 60)
