# Writes OUTPUT, a C++ header that holds each file of INPUTS (a list
# separated by "|") as its bytes: page.html becomes
# vol::edition::assets::kPageHtml, a std::string_view. Run as
#   cmake -DINPUTS="a.css|b.js" -DOUTPUT=assets.h -P embed.cmake
string(REPLACE "|" ";" inputs "${INPUTS}")
set(text "// Made at build time from the web edition's files by embed.cmake; edit those.\n")
string(APPEND text "#pragma once\n#include <string_view>\n\nnamespace vol::edition::assets {\n")
foreach(path IN LISTS inputs)
  get_filename_component(name "${path}" NAME)
  # site.css -> SiteCss, find.js -> FindJs
  string(REGEX REPLACE "[^A-Za-z0-9]+" ";" words "${name}")
  set(id "")
  foreach(w IN LISTS words)
    string(SUBSTRING "${w}" 0 1 first)
    string(SUBSTRING "${w}" 1 -1 rest)
    string(TOUPPER "${first}" first)
    string(APPEND id "${first}${rest}")
  endforeach()
  file(READ "${path}" hex HEX)
  string(LENGTH "${hex}" digits)
  math(EXPR size "${digits} / 2")
  string(REGEX REPLACE "([0-9a-f][0-9a-f])" "'\\\\x\\1'," bytes "${hex}")
  # Lines of 16 bytes, so that the header stays readable in a diff.
  string(REGEX REPLACE "(('[^']+',){16})" "\\1\n  " bytes "${bytes}")
  string(APPEND text "\n// ${name}\ninline constexpr char k${id}Bytes[] = {\n  ${bytes}'\\0'};\n")
  string(APPEND text "inline constexpr std::string_view k${id}(k${id}Bytes, ${size});\n")
endforeach()
string(APPEND text "\n}  // namespace vol::edition::assets\n")
# Written only when it changes, so that nothing is compiled again for nothing.
if(EXISTS "${OUTPUT}")
  file(READ "${OUTPUT}" old)
  if(old STREQUAL text)
    return()
  endif()
endif()
file(WRITE "${OUTPUT}" "${text}")
