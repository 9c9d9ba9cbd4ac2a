# The program logic without any compiled-in edition: linked with the core
# library alone, so a reference to compiled-in tables fails the link.
add_executable(volantis_core_tests ${CMAKE_CURRENT_LIST_DIR}/handed_tables_test.cpp)
# The test support library holds no tables either.
target_link_libraries(volantis_core_tests PRIVATE volantis_test_support volantis_core GTest::gtest
                      GTest::gtest_main)
gtest_discover_tests(volantis_core_tests DISCOVERY_TIMEOUT 60)

# The layer check itself, on planted faults.
add_test(NAME layers.planted COMMAND Python3::Interpreter ${CMAKE_CURRENT_LIST_DIR}/layers_test.py)
