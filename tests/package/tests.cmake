# The Debian package, made as make deb makes it in a build directory of its
# own (package/ here, kept between runs), then checked and run unpacked.
add_test(NAME Package.BuildCheckAndRunUnpacked
         COMMAND bash ${CMAKE_CURRENT_LIST_DIR}/package_test.sh ${CMAKE_SOURCE_DIR}
                 ${CMAKE_BINARY_DIR}/package 4)
# Its own build is the longest step of a fresh run: started first (COST),
# it runs beside the other tests instead of after them.
set_tests_properties(Package.BuildCheckAndRunUnpacked PROPERTIES SKIP_RETURN_CODE 77 TIMEOUT 900
                     COST 10000)
