# The catalogs of po/LINGUAS, each checked by msgfmt (placeholders and plural forms: a failing check
# fails the build), into <build>/share/locale, where the program in <build>/bin finds them, and installed
# to share/locale. The pseudo-locale en@pseudo is made from the template for the tests only.
include(GNUInstallDirs)
find_program(MSGFMT msgfmt REQUIRED) # gettext, from scripts/setup
find_package(Python3 REQUIRED COMPONENTS Interpreter)

set(DORVANE_PO_DIR ${PROJECT_SOURCE_DIR}/po)
set(DORVANE_LOCALE_DIR ${PROJECT_BINARY_DIR}/share/locale)
set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${DORVANE_PO_DIR}/LINGUAS)
file(STRINGS ${DORVANE_PO_DIR}/LINGUAS dorvane_linguas_lines)
set(DORVANE_LINGUAS)
foreach(line ${dorvane_linguas_lines})
  string(REGEX REPLACE "#.*" "" line "${line}")
  string(REGEX MATCHALL "[^ \t]+" words "${line}")
  list(APPEND DORVANE_LINGUAS ${words})
endforeach()

set(dorvane_catalogs)
foreach(lang ${DORVANE_LINGUAS})
  set(mo ${DORVANE_LOCALE_DIR}/${lang}/LC_MESSAGES/dorvane.mo)
  add_custom_command(OUTPUT ${mo}
    COMMAND ${CMAKE_COMMAND} -E make_directory ${DORVANE_LOCALE_DIR}/${lang}/LC_MESSAGES
    COMMAND ${MSGFMT} -c --check-format -o ${mo} ${DORVANE_PO_DIR}/${lang}.po
    DEPENDS ${DORVANE_PO_DIR}/${lang}.po
    COMMENT "Checking and compiling the ${lang} catalog" VERBATIM)
  list(APPEND dorvane_catalogs ${mo})
  install(FILES ${mo} DESTINATION ${CMAKE_INSTALL_LOCALEDIR}/${lang}/LC_MESSAGES)
endforeach()

set(pseudo_po ${PROJECT_BINARY_DIR}/po/en@pseudo.po)
set(pseudo_mo ${DORVANE_LOCALE_DIR}/en@pseudo/LC_MESSAGES/dorvane.mo)
add_custom_command(OUTPUT ${pseudo_mo}
  COMMAND ${CMAKE_COMMAND} -E make_directory ${PROJECT_BINARY_DIR}/po ${DORVANE_LOCALE_DIR}/en@pseudo/LC_MESSAGES
  COMMAND ${Python3_EXECUTABLE} ${PROJECT_SOURCE_DIR}/scripts/pseudo-po ${DORVANE_PO_DIR}/dorvane.pot ${pseudo_po}
  COMMAND ${MSGFMT} -c --check-format -o ${pseudo_mo} ${pseudo_po}
  DEPENDS ${DORVANE_PO_DIR}/dorvane.pot ${PROJECT_SOURCE_DIR}/scripts/pseudo-po
  COMMENT "Making the pseudo-locale's catalog" VERBATIM)
add_custom_target(dorvane_catalogs ALL DEPENDS ${dorvane_catalogs} ${pseudo_mo})
