# Robustness tests: damaged editions, the fuzz regression inputs, the
# read-only proof, and the scripted tour under valgrind memcheck.
file(GLOB ROBUST_SOURCES CONFIGURE_DEPENDS ${CMAKE_CURRENT_LIST_DIR}/*_test.cpp)
add_executable(volantis_robust_tests ${ROBUST_SOURCES}
               ${CMAKE_CURRENT_LIST_DIR}/../fuzz/program_input.cpp)
target_include_directories(volantis_robust_tests PRIVATE ${CMAKE_CURRENT_LIST_DIR}/../fuzz)
target_link_libraries(volantis_robust_tests PRIVATE volantis_test_support volantis_core volantis_tables
                      GTest::gtest GTest::gtest_main)
target_compile_definitions(volantis_robust_tests PRIVATE
  VOLANTIS_FUZZ_DIR="${CMAKE_SOURCE_DIR}/tests/fuzz"
  VOLANTIS_EDITION_TOOL="$<TARGET_FILE:volantis-edition>")
add_dependencies(volantis_robust_tests volantis-edition)
gtest_discover_tests(volantis_robust_tests DISCOVERY_TIMEOUT 60)

# The scripted tour of every mode over the sample edition, intact and in each
# of its damages, and the fuzz seeds and regression inputs, under memcheck.
find_program(VALGRIND valgrind REQUIRED)
add_test(NAME memcheck.tour
         COMMAND ${VALGRIND} --tool=memcheck --error-exitcode=1 --leak-check=full
                 --errors-for-leak-kinds=definite,indirect --track-origins=yes --quiet
                 $<TARGET_FILE:volantis_robust_tests> --gtest_filter=Tour.*:*Corruption.*)
set_tests_properties(memcheck.tour PROPERTIES LABELS memcheck TIMEOUT 600)
