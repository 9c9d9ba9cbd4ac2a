# Smoke runs of the fuzz targets: the fuzz build (clang, sanitizers) in
# build/fuzz, then each target for a few seconds from its seeds and
# regression inputs. `make fuzz` runs them for longer.
set(VOLANTIS_FUZZ_SMOKE_SECONDS 15 CACHE STRING "Seconds of each fuzz smoke run")
set(VOLANTIS_FUZZ_DIR ${CMAKE_BINARY_DIR}/fuzz)
add_test(NAME fuzz.build COMMAND sh ${CMAKE_CURRENT_LIST_DIR}/fuzz.sh build ${VOLANTIS_FUZZ_DIR})
set_tests_properties(fuzz.build PROPERTIES FIXTURES_SETUP fuzz_build LABELS fuzz TIMEOUT 900)
foreach(target program_fuzz edition_fuzz keys_fuzz files_fuzz)
  add_test(NAME fuzz.smoke.${target}
           COMMAND sh ${CMAKE_CURRENT_LIST_DIR}/fuzz.sh smoke ${VOLANTIS_FUZZ_DIR}
                   ${VOLANTIS_FUZZ_SMOKE_SECONDS} ${target})
  set_tests_properties(fuzz.smoke.${target} PROPERTIES FIXTURES_REQUIRED fuzz_build
                       LABELS fuzz TIMEOUT 300)
endforeach()
