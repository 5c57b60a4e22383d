# Installs the build into SCRATCH (prefix /usr under a DESTDIR), checks the
# installed tree and the desktop entry, and runs PROBE from the installed bin/
# to see where a program there finds the files it comes with; and from the
# build tree, where it finds them in the sources.
cmake_minimum_required(VERSION 3.25)
file(REMOVE_RECURSE ${SCRATCH})
file(MAKE_DIRECTORY ${SCRATCH}/empty)
set(root ${SCRATCH}/root)
set(ENV{DESTDIR} ${root})
execute_process(COMMAND ${CMAKE_COMMAND} --install ${BUILD_DIR} --prefix /usr
                RESULT_VARIABLE rc OUTPUT_VARIABLE out ERROR_VARIABLE out)
if(NOT rc EQUAL 0)
  message(FATAL_ERROR "cmake --install failed:\n${out}")
endif()
set(prefix ${root}/usr)
set(share ${prefix}/share/lacquerbench)

set(failures "")
macro(fail text)
  string(APPEND failures "${text}\n")
endmacro()
macro(expect_file file text)
  if(NOT EXISTS "${file}" OR IS_DIRECTORY "${file}")
    fail("${text}")
  endif()
endmacro()

# The tree.
execute_process(COMMAND test -f ${prefix}/bin/lacquerbench -a -x ${prefix}/bin/lacquerbench
                RESULT_VARIABLE not_a_program)
if(not_a_program)
  fail("bin/lacquerbench is not an installed program")
endif()
foreach(page index toc settings song midifile_info gm_parts effects vocalizer arabic_scale_editor)
  expect_file("${share}/help/${page}.html" "help/${page}.html not installed")
endforeach()
file(GLOB lists RELATIVE ${SOURCE_DIR}/data/FileToLoad ${SOURCE_DIR}/data/FileToLoad/*)
list(LENGTH lists count)
if(count EQUAL 0)
  fail("no data lists in the sources")
endif()
foreach(list IN LISTS lists)
  expect_file("${share}/FileToLoad/${list}" "FileToLoad/${list} not installed")
endforeach()
# Every picture a page shows is installed beside it.
file(GLOB pages ${share}/help/*.html)
foreach(page IN LISTS pages)
  file(READ ${page} text)
  string(REGEX MATCHALL "src=\"[^\"]+\"" pictures "${text}")
  foreach(picture IN LISTS pictures)
    string(REGEX REPLACE "^src=\"(.*)\"$" "\\1" picture "${picture}")
    expect_file("${share}/help/${picture}" "${page} shows ${picture}, which is not installed")
  endforeach()
endforeach()

# The desktop entry names the installed program and the installed icon.
set(entry ${prefix}/share/applications/lacquerbench.desktop)
expect_file("${entry}" "no desktop entry")
if(EXISTS ${entry})
  file(STRINGS ${entry} lines)
  if(NOT "Type=Application" IN_LIST lines)
    fail("the desktop entry is not an application")
  endif()
  if(NOT "Icon=lacquerbench" IN_LIST lines)
    fail("the desktop entry names another icon")
  endif()
  list(FILTER lines INCLUDE REGEX "^Exec=.*exec lacquerbench\"$")
  if(NOT lines)
    fail("the desktop entry does not start lacquerbench")
  endif()
endif()
expect_file("${prefix}/share/icons/hicolor/scalable/apps/lacquerbench.svg" "no icon")

# A program in the installed bin/ finds its files in the installed share/,
# not in the sources, when started from an empty folder.
file(COPY ${PROBE} DESTINATION ${prefix}/bin)
get_filename_component(probe_name ${PROBE} NAME)
execute_process(COMMAND ${prefix}/bin/${probe_name} help/index.html help/toc.html
                        FileToLoad/VoicesQK9.txt help/none.html
                WORKING_DIRECTORY ${SCRATCH}/empty
                OUTPUT_VARIABLE found OUTPUT_STRIP_TRAILING_WHITESPACE)
string(REPLACE "\n" ";" found "${found}")
file(REAL_PATH ${share} real_share)
set(expected "${real_share}/help/index.html;${real_share}/help/toc.html;${real_share}/FileToLoad/VoicesQK9.txt;-")
if(NOT found STREQUAL expected)
  string(APPEND failures "the installed program finds\n  ${found}\nnot\n  ${expected}\n")
endif()

# From the build tree the same program finds the files in the sources.
execute_process(COMMAND ${PROBE} help/index.html FileToLoad/VoicesQK9.txt
                WORKING_DIRECTORY ${SCRATCH}/empty
                OUTPUT_VARIABLE found OUTPUT_STRIP_TRAILING_WHITESPACE)
string(REPLACE "\n" ";" found "${found}")
set(expected "${SOURCE_DIR}/data/help/index.html;${SOURCE_DIR}/data/FileToLoad/VoicesQK9.txt")
if(NOT found STREQUAL expected)
  string(APPEND failures "from the build tree the program finds\n  ${found}\nnot\n  ${expected}\n")
endif()

if(failures)
  message(FATAL_ERROR "${failures}")
endif()
message(STATUS "installed tree under ${prefix} checked")
