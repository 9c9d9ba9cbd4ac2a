# End-to-end tests: the real program in a pseudo-terminal, read back through
# libvterm. Other test groups link `volantis_e2e_harness` for their own.
pkg_check_modules(VTERM REQUIRED IMPORTED_TARGET vterm)

add_library(volantis_e2e_harness STATIC ${CMAKE_CURRENT_LIST_DIR}/harness.cpp)
target_include_directories(volantis_e2e_harness PUBLIC ${CMAKE_CURRENT_LIST_DIR})
target_link_libraries(volantis_e2e_harness PUBLIC volantis_test_support PkgConfig::VTERM util
                      GTest::gtest)
target_compile_definitions(volantis_e2e_harness PRIVATE VOLANTIS_BINARY="$<TARGET_FILE:volantis>")
add_dependencies(volantis_e2e_harness volantis)

file(GLOB E2E_SOURCES CONFIGURE_DEPENDS ${CMAKE_CURRENT_LIST_DIR}/*_test.cpp)
add_executable(volantis_e2e_tests ${E2E_SOURCES})
# The soak test plays the keys headless too, with the edition's compiled-in tables.
target_link_libraries(volantis_e2e_tests PRIVATE volantis_e2e_harness volantis_tables GTest::gtest
                      GTest::gtest_main)
target_compile_definitions(volantis_e2e_tests PRIVATE
  VOLANTIS_EDITION_TOOL="$<TARGET_FILE:volantis-edition>"
  VOLANTIS_SOURCE_DIR="${CMAKE_SOURCE_DIR}")
add_dependencies(volantis_e2e_tests volantis volantis-edition)
gtest_discover_tests(volantis_e2e_tests DISCOVERY_TIMEOUT 60 PROPERTIES TIMEOUT 120)

# memcheck runs the browser linked against the shared libraries.
target_compile_definitions(volantis_e2e_tests PRIVATE
  VOLANTIS_SHARED_BINARY="$<TARGET_FILE:volantis-shared>")
add_dependencies(volantis_e2e_tests volantis-shared)

# make install into a temporary prefix, then the installed programs.
add_test(NAME Install.IntoATemporaryPrefixAndRun
         COMMAND sh ${CMAKE_CURRENT_LIST_DIR}/install_test.sh ${CMAKE_BINARY_DIR})
add_test(NAME Completion.FromTheToolsTables
         COMMAND sh ${CMAKE_CURRENT_LIST_DIR}/completion_test.sh ${CMAKE_BINARY_DIR})
