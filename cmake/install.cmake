# Installing and packaging: `cmake --install` puts the program in bin/,
# stripped, and its manual page in share/man/man1/ (the README, the copyright
# and the changelog in share/doc/orvecfg/), and CPack builds a .tar.gz (and on Linux a .deb) of
# the same files. On Windows everything goes into one folder and CPack builds
# a ZIP of it: orvecfg-<version>-win64.zip. With the tests on, ctest checks
# the installed tree, the sandbox of scripts/try and the Windows texts;
# scripts/package_test checks the packages.
include(GNUInstallDirs)

set(ORVECFG_MAINTAINER "Brackenmor's Orvelt <orvecfg@orvelt.example>"
    CACHE STRING "Who answers for the packages: name <mail address>")

set(orv_pkg ${PROJECT_BINARY_DIR}/package)
# A sysop's copy of the program needs no debugging symbols: an install
# strips it, as the packages do, unless told otherwise
# (cmake -DCMAKE_INSTALL_DO_STRIP=0 -P build/cmake_install.cmake).
install(CODE "if(NOT DEFINED CMAKE_INSTALL_DO_STRIP)
  set(CMAKE_INSTALL_DO_STRIP 1)
endif()")
if(WIN32)
  # Windows: one folder of DOS names, the program beside its guide for a
  # Windows sysop, its copyright and its manual page as plain text, each text
  # with CR LF line ends. The manual page is set by groff (groff-base) when
  # CMake runs.
  set(orv_texts ${orv_pkg}/windows)
  file(MAKE_DIRECTORY ${orv_texts})
  function(orv_dos_text content name)
    string(REPLACE "\r\n" "\n" content "${content}")
    string(REPLACE "\n" "\r\n" content "${content}")
    file(WRITE ${orv_texts}/${name} "${content}")
  endfunction()
  set_property(DIRECTORY ${PROJECT_SOURCE_DIR} APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS
               ${PROJECT_SOURCE_DIR}/README.md ${PROJECT_SOURCE_DIR}/docs/windows-readme.txt
               ${PROJECT_SOURCE_DIR}/cmake/debian/copyright ${PROJECT_SOURCE_DIR}/docs/orvecfg.1)
  # README.TXT is the Windows sysop's guide, with the table of settings taken
  # from the README's, so that the two never differ: each row becomes
  # "  <n>  <NAME>  <range>, default <value>" and its meaning below it.
  file(STRINGS ${PROJECT_SOURCE_DIR}/README.md rows REGEX "^\\| *[0-9]+ \\| `")
  set(settings "")
  foreach(row IN LISTS rows)
    # The cells between the bars: number, name, kind, range, default, meaning.
    string(REPLACE ";" "," cells "${row}")
    string(REGEX REPLACE "^\\| *| *\\|$" "" cells "${cells}")
    string(REGEX REPLACE " *\\| *" ";" cells "${cells}")
    list(LENGTH cells n)
    if(NOT n EQUAL 6)
      message(FATAL_ERROR "README.md: a row of the settings table that README.TXT cannot take: ${row}")
    endif()
    list(GET cells 0 number)
    list(GET cells 1 name)
    list(GET cells 3 range)
    list(GET cells 4 default)
    list(GET cells 5 meaning)
    string(REPLACE "`" "" name "${name}")
    if(range STREQUAL "")
      set(range "yes or no")
    endif()
    set(number "   ${number}")
    string(LENGTH "${number}" width)
    math(EXPR from "${width} - 4")
    string(SUBSTRING "${number}" ${from} 4 number)
    string(APPEND settings "${number}  ${name}  ${range}, default ${default}\n      ${meaning}\n")
  endforeach()
  list(LENGTH rows count)
  if(NOT count EQUAL 33)
    message(FATAL_ERROR "README.md: the settings table has ${count} rows, not 33")
  endif()
  file(READ ${PROJECT_SOURCE_DIR}/docs/windows-readme.txt readme)
  string(REPLACE "@SETTINGS@\n" "${settings}\n" readme "${readme}")
  orv_dos_text("${readme}" README.TXT)
  file(READ ${PROJECT_SOURCE_DIR}/cmake/debian/copyright copyright)
  orv_dos_text("${copyright}" COPYRIGHT.TXT)
  set(orv_win_files ${orv_texts}/README.TXT ${orv_texts}/COPYRIGHT.TXT)
  find_program(ORV_GROFF groff)
  if(ORV_GROFF)
    # Plain characters: no overstrikes, no escape sequences.
    # -rW1: the page's Windows form, without what only Linux has.
    execute_process(COMMAND ${ORV_GROFF} -t -man -Tascii -P-cbou -rW1 ${PROJECT_SOURCE_DIR}/docs/orvecfg.1
                    OUTPUT_VARIABLE manual COMMAND_ERROR_IS_FATAL ANY)
    orv_dos_text("${manual}" ORVECFG.TXT)
    list(APPEND orv_win_files ${orv_texts}/ORVECFG.TXT)
  else()
    message(STATUS "groff not found (groff-base): the Windows package holds no manual page")
  endif()
  install(TARGETS orvecfg RUNTIME DESTINATION .)
  install(FILES ${orv_win_files} DESTINATION .)
else()
  # Where gzip is at hand the manual page and the changelog are installed
  # compressed, as Debian's packages have them (-n: no name nor time inside,
  # so that the same sources give the same bytes). Both are made when CMake
  # runs, so that installing needs nothing but the program built.
  configure_file(${PROJECT_SOURCE_DIR}/cmake/debian/changelog.in ${orv_pkg}/changelog @ONLY)
  set(orv_man ${PROJECT_SOURCE_DIR}/docs/orvecfg.1)
  set(orv_changelog ${orv_pkg}/changelog)
  find_program(ORV_GZIP gzip)
  if(ORV_GZIP)
    set_property(DIRECTORY ${PROJECT_SOURCE_DIR} APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${orv_man})
    foreach(file orv_man orv_changelog)
      get_filename_component(name ${${file}} NAME)
      execute_process(COMMAND ${ORV_GZIP} -9nc INPUT_FILE ${${file}} OUTPUT_FILE ${orv_pkg}/${name}.gz
                      COMMAND_ERROR_IS_FATAL ANY)
      set(${file} ${orv_pkg}/${name}.gz)
    endforeach()
  endif()

  install(TARGETS orvecfg RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
  install(FILES ${orv_man} DESTINATION ${CMAKE_INSTALL_MANDIR}/man1)
  install(FILES ${PROJECT_SOURCE_DIR}/README.md ${PROJECT_SOURCE_DIR}/cmake/debian/copyright ${orv_changelog}
          DESTINATION ${CMAKE_INSTALL_DOCDIR})
  # Debian's package checker reads its overrides under /usr only: they go
  # into the .deb and into an install to /usr.
  install(CODE "
    if(CMAKE_INSTALL_PREFIX STREQUAL \"/usr\")
      file(INSTALL DESTINATION \"\${CMAKE_INSTALL_PREFIX}/share/lintian/overrides\" TYPE FILE
           RENAME orvecfg FILES \"${PROJECT_SOURCE_DIR}/cmake/debian/lintian-overrides\")
    endif()")
endif()

set(CPACK_PACKAGE_NAME orvecfg)
set(CPACK_PACKAGE_VENDOR "Brackenmor's Orvelt")
set(CPACK_PACKAGE_CONTACT ${ORVECFG_MAINTAINER})
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY
    "set-up program of Brackenmor's Orvelt, an add-on module for the door game LORD")
string(CONCAT CPACK_PACKAGE_DESCRIPTION
    "It writes and edits the module's settings file ORVELT.CFG, adds the module to\n"
    "LORD's module list 3RDPARTY.DAT and takes it out again, wipes the game data\n"
    "and pages through the activity log. Run it in the module's folder; see\n"
    "the manual page orvecfg(1).")
set(CPACK_RESOURCE_FILE_README ${PROJECT_SOURCE_DIR}/README.md)
set(CPACK_PACKAGE_FILE_NAME ${CPACK_PACKAGE_NAME}-${PROJECT_VERSION}-${CMAKE_SYSTEM_NAME}-${CMAKE_SYSTEM_PROCESSOR})
set(CPACK_STRIP_FILES ON)
set(CPACK_GENERATOR TGZ)
if(WIN32)
  set(CPACK_PACKAGE_FILE_NAME ${CPACK_PACKAGE_NAME}-${PROJECT_VERSION}-win64)
  set(CPACK_GENERATOR ZIP)
endif()
if(CMAKE_SYSTEM_NAME STREQUAL "Linux")
  list(APPEND CPACK_GENERATOR DEB)
  set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
  # A set-up tool for a game, no game itself.
  set(CPACK_DEBIAN_PACKAGE_SECTION utils)
  if(NOT ORVECFG_STATIC)
    set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
  endif()
endif()
include(CPack)

# Both checks are shell scripts that run the program built for this host.
if(ORVECFG_TESTS AND UNIX AND NOT CMAKE_CROSSCOMPILING)
  add_test(NAME install_tree
           COMMAND ${PROJECT_SOURCE_DIR}/scripts/install_test ${CMAKE_COMMAND} ${PROJECT_BINARY_DIR})
  set_tests_properties(install_tree PROPERTIES SKIP_RETURN_CODE 77)
  add_test(NAME sandbox
           COMMAND ${PROJECT_SOURCE_DIR}/scripts/sandbox_test $<TARGET_FILE:orvecfg>)
  # The manual page set for Windows and the Windows guide hold nothing of
  # Linux's alone.
  add_test(NAME windows_texts COMMAND ${PROJECT_SOURCE_DIR}/scripts/windows_texts_test)
  set_tests_properties(windows_texts PROPERTIES SKIP_RETURN_CODE 77)
endif()
