# Budgets that can be counted rather than timed: the bytes the program sends
# per key on the tour, the names a NAME find reads, the records read at
# start-up; each on the sample edition and on the scale edition (bench/).
# The timed figures are `make bench`'s.
add_library(volantis_tour STATIC ${CMAKE_SOURCE_DIR}/bench/tour.cpp
            ${CMAKE_SOURCE_DIR}/bench/screen_cost.cpp)
target_include_directories(volantis_tour PUBLIC ${CMAKE_SOURCE_DIR}/bench)
target_link_libraries(volantis_tour PUBLIC volantis_core volantis_e2e_harness PRIVATE PkgConfig::NCURSESW)

# Preloaded into the browser linked against the shared libraries by the
# tour: counts its write() calls.
add_library(volantis_write_log SHARED ${CMAKE_SOURCE_DIR}/bench/write_log.cpp)
target_link_options(volantis_write_log PRIVATE -Wl,--as-needed)

# The ncurses reference for a frame: the tour's screens through ncurses with
# the least work a program can do (what ncurses itself sends and costs).
# Linked as the browser is (statically where it can be), so that their
# instructions compare.
add_executable(curses_floor ${CMAKE_SOURCE_DIR}/bench/curses_floor.cpp)
volantis_link_as_browser(curses_floor)

file(GLOB PERF_SOURCES CONFIGURE_DEPENDS ${CMAKE_CURRENT_LIST_DIR}/*_test.cpp)
foreach(edition sample scale)
  volantis_edition_names(${edition})
  add_executable(volantis_perf_tests${suffix} ${PERF_SOURCES})
  target_link_libraries(volantis_perf_tests${suffix} PRIVATE volantis_test_support volantis_tour
                        ${tables} GTest::gtest GTest::gtest_main)
  target_compile_definitions(volantis_perf_tests${suffix} PRIVATE
    PERF_EDITION="${edition}" PERF_EDITION_DIR="${dir}" PERF_PROGRAM="$<TARGET_FILE:${program}>"
    PERF_SHARED_PROGRAM="$<TARGET_FILE:${shared}>" PERF_WRITE_LOG="$<TARGET_FILE:volantis_write_log>"
    PERF_CURSES_FLOOR="$<TARGET_FILE:curses_floor>")
  add_dependencies(volantis_perf_tests${suffix} ${program} ${shared} volantis_write_log curses_floor)
  gtest_discover_tests(volantis_perf_tests${suffix} TEST_PREFIX "${edition}." DISCOVERY_TIMEOUT 60
                       PROPERTIES TIMEOUT 300)
endforeach()
