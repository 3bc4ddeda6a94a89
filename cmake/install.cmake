# Installing and packaging: `cmake --install` puts the program in bin/ and its
# manual page in share/man/man1/ (the README beside them in share/doc/), and
# CPack builds a .tar.gz (and on Linux a .deb) of the same files. With the
# tests on, ctest checks the installed tree and the sandbox of scripts/try.
include(GNUInstallDirs)

install(TARGETS orvecfg RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
install(FILES ${PROJECT_SOURCE_DIR}/docs/orvecfg.1 DESTINATION ${CMAKE_INSTALL_MANDIR}/man1)
install(FILES ${PROJECT_SOURCE_DIR}/README.md DESTINATION ${CMAKE_INSTALL_DOCDIR})

set(CPACK_PACKAGE_NAME orvecfg)
set(CPACK_PACKAGE_VENDOR "Brackenmor's Orvelt")
set(CPACK_PACKAGE_CONTACT "Brackenmor's Orvelt <orvecfg@localhost>")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY
    "set-up program of Brackenmor's Orvelt, an add-on module for the door game LORD")
string(CONCAT CPACK_PACKAGE_DESCRIPTION
    "It writes and edits the module's settings file ORVELT.CFG, adds the module to\n"
    "LORD's module list 3RDPARTY.DAT and takes it out again, wipes the game data\n"
    "and pages through the activity log. Copy it into the module's folder; see\n"
    "the manual page orvecfg(1).")
set(CPACK_RESOURCE_FILE_README ${PROJECT_SOURCE_DIR}/README.md)
set(CPACK_PACKAGE_FILE_NAME ${CPACK_PACKAGE_NAME}-${PROJECT_VERSION}-${CMAKE_SYSTEM_NAME}-${CMAKE_SYSTEM_PROCESSOR})
set(CPACK_STRIP_FILES ON)
set(CPACK_GENERATOR TGZ)
if(CMAKE_SYSTEM_NAME STREQUAL "Linux")
  list(APPEND CPACK_GENERATOR DEB)
  set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
  set(CPACK_DEBIAN_PACKAGE_SECTION games)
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
endif()
