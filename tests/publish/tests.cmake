# The published forms of an edition: its contact cards, read back by an
# independent parser, and its web edition, in a real browser.
#
# Debian's Python is the one with python3-vobject and python3-selenium.
find_program(VOLANTIS_SYSTEM_PYTHON python3 PATHS /usr/bin NO_DEFAULT_PATH)
if(NOT VOLANTIS_SYSTEM_PYTHON)
  set(VOLANTIS_SYSTEM_PYTHON ${Python3_EXECUTABLE})
endif()

# The hostile edition: markup, quotes, separators and every control byte.
add_executable(volantis_hostile_edition ${CMAKE_CURRENT_LIST_DIR}/hostile_edition.cpp)
target_link_libraries(volantis_hostile_edition PRIVATE volantis_test_support volantis_edition)
set(VOLANTIS_HOSTILE_DIR ${CMAKE_BINARY_DIR}/publish/hostile-edition)
file(MAKE_DIRECTORY ${CMAKE_BINARY_DIR}/publish)
add_test(NAME publish_hostile_edition
         COMMAND volantis_hostile_edition ${CMAKE_CURRENT_LIST_DIR}/hostile.ved ${VOLANTIS_HOSTILE_DIR})
set_tests_properties(publish_hostile_edition PROPERTIES FIXTURES_SETUP hostile_edition)

foreach(edition sample hostile scale)
  if(edition STREQUAL "sample")
    set(dir ${CMAKE_BINARY_DIR}/edition)
  elseif(edition STREQUAL "hostile")
    set(dir ${VOLANTIS_HOSTILE_DIR})
  else()
    set(dir ${CMAKE_BINARY_DIR}/scale-edition)
  endif()
  add_test(NAME vcard_${edition}
           COMMAND ${VOLANTIS_SYSTEM_PYTHON} ${CMAKE_CURRENT_LIST_DIR}/vcard_test.py
                   $<TARGET_FILE:volantis-edition> ${dir})
  set_tests_properties(vcard_${edition} PROPERTIES SKIP_RETURN_CODE 77)
endforeach()
set_tests_properties(vcard_hostile PROPERTIES FIXTURES_REQUIRED hostile_edition)

# A member list's cards in vCard 3.0 and 4.0, through vobject, abook and khard.
add_test(NAME member_cards
         COMMAND ${VOLANTIS_SYSTEM_PYTHON} ${CMAKE_CURRENT_LIST_DIR}/member_cards_test.py
                 $<TARGET_FILE:volantis-edition> ${CMAKE_SOURCE_DIR}/tests/fixtures/members/abroad.csv)
set_tests_properties(member_cards PROPERTIES SKIP_RETURN_CODE 77)

# The web edition in chromium; axe-core from the lock file beside this file
# (make test installs it into build/node with npm ci). Screenshots go to
# build/publish/site-test.
add_test(NAME site_browser
         COMMAND ${VOLANTIS_SYSTEM_PYTHON} ${CMAKE_CURRENT_LIST_DIR}/site_test.py
                 --tool $<TARGET_FILE:volantis-edition> --browser $<TARGET_FILE:volantis>
                 --sample ${CMAKE_BINARY_DIR}/edition --hostile ${VOLANTIS_HOSTILE_DIR}
                 --scale ${CMAKE_BINARY_DIR}/scale-edition
                 --source ${CMAKE_SOURCE_DIR}/edition/sample.ved
                 --out ${CMAKE_BINARY_DIR}/publish/site-test
                 --axe ${CMAKE_BINARY_DIR}/node/node_modules/axe-core/axe.min.js)
set_tests_properties(site_browser PROPERTIES SKIP_RETURN_CODE 77 TIMEOUT 600
                     FIXTURES_REQUIRED hostile_edition)

# The directory book read back with poppler-utils (pdftotext, pdffonts,
# pdfinfo, pdftoppm), over the sample, the hostile edition and an edition of
# text that typesetters take for commands; the renders of the sample's book
# go to build/publish/book-test.
set(VOLANTIS_BOOK_HOSTILE_DIR ${CMAKE_BINARY_DIR}/publish/book-hostile-edition)
add_test(NAME publish_book_hostile_edition
         COMMAND volantis_hostile_edition ${CMAKE_CURRENT_LIST_DIR}/book_hostile.ved
                 ${VOLANTIS_BOOK_HOSTILE_DIR})
set_tests_properties(publish_book_hostile_edition PROPERTIES FIXTURES_SETUP book_hostile_edition)
add_test(NAME book_pdf
         COMMAND ${VOLANTIS_SYSTEM_PYTHON} ${CMAKE_CURRENT_LIST_DIR}/book_test.py
                 --tool $<TARGET_FILE:volantis-edition>
                 --edition sample=${CMAKE_BINARY_DIR}/edition
                 --edition hostile=${VOLANTIS_HOSTILE_DIR}
                 --edition commands=${VOLANTIS_BOOK_HOSTILE_DIR}
                 --out ${CMAKE_BINARY_DIR}/publish/book-test)
set_tests_properties(book_pdf PROPERTIES SKIP_RETURN_CODE 77 TIMEOUT 300
                     FIXTURES_REQUIRED "hostile_edition;book_hostile_edition")
