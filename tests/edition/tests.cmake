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
# The checksum where the processor has no carry-less multiply: the same
# checks of its values against zlib's on a processor model without it
# (qemu's user-mode emulator), where libdeflate takes its table path.
if(CMAKE_SYSTEM_PROCESSOR MATCHES "^(x86_64|AMD64)$")
  find_program(VOLANTIS_QEMU_X86_64 qemu-x86_64 REQUIRED)
  add_test(NAME Checksum.WithoutCarrylessMultiply
           COMMAND ${VOLANTIS_QEMU_X86_64} -cpu qemu64 $<TARGET_FILE:volantis_edition_tests>
                   --gtest_filter=Checksum.*)
  # Passed only where the checks ran there and none failed.
  set_tests_properties(Checksum.WithoutCarrylessMultiply PROPERTIES
    PASS_REGULAR_EXPRESSION "OK \\] Checksum\\.AgreesWithZlibOnRandomBlocksSizesAndAlignments"
    FAIL_REGULAR_EXPRESSION "FAILED")
endif()
