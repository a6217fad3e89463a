# Installing Dorvane like any desktop application, and its Debian package:
#   cmake --install build/release            (files under CMAKE_INSTALL_PREFIX)
#   cd build/release && cpack -G DEB         (dorvane_<version>_amd64.deb)
include(GNUInstallDirs)

set(dorvane_data ${PROJECT_SOURCE_DIR}/resources)
set(dorvane_generated ${PROJECT_BINARY_DIR}/install-files)

# The desktop entry with the Name, GenericName, Comment and Keywords of every catalog in po/LINGUAS.
set(dorvane_desktop ${dorvane_generated}/applications/dorvane.desktop)
add_custom_command(OUTPUT ${dorvane_desktop}
  COMMAND ${CMAKE_COMMAND} -E make_directory ${dorvane_generated}/applications
  COMMAND ${MSGFMT} --desktop --template=${dorvane_data}/desktop/dorvane.desktop -d ${DORVANE_PO_DIR}
          -o ${dorvane_desktop}
  DEPENDS ${dorvane_data}/desktop/dorvane.desktop ${DORVANE_PO_DIR}/LINGUAS ${dorvane_catalogs}
  COMMENT "Translating the desktop entry" VERBATIM)
add_custom_target(dorvane_desktop_entry ALL DEPENDS ${dorvane_desktop})
install(FILES ${dorvane_desktop} DESTINATION ${CMAKE_INSTALL_DATADIR}/applications)
install(FILES ${dorvane_data}/desktop/dorvane-mime.xml DESTINATION ${CMAKE_INSTALL_DATADIR}/mime/packages
        RENAME dorvane.xml)
install(FILES ${dorvane_data}/icons/clock.svg DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor/scalable/apps
        RENAME dorvane.svg)
file(GLOB dorvane_sounds CONFIGURE_DEPENDS ${dorvane_data}/sounds/*.wav)
install(FILES ${dorvane_sounds} DESTINATION ${CMAKE_INSTALL_DATADIR}/dorvane/sounds)

# The icon theme's fixed sizes, drawn from the SVG by the renderer the tray uses.
set(DORVANE_ICON_SIZES 16 22 24 32 48 64 128 256 512)
find_package(Qt6 REQUIRED COMPONENTS Gui Svg)
add_executable(dorvane-render-icon ${dorvane_data}/icons/render_icon.cpp)
target_link_libraries(dorvane-render-icon PRIVATE Qt6::Gui Qt6::Svg)
dorvane_warnings(dorvane-render-icon)
set(icon_pngs)
foreach(size ${DORVANE_ICON_SIZES})
  list(APPEND icon_pngs ${dorvane_generated}/icons/${size}x${size}/apps/dorvane.png)
endforeach()
add_custom_command(OUTPUT ${icon_pngs}
  COMMAND dorvane-render-icon ${dorvane_data}/icons/clock.svg ${dorvane_generated}/icons ${DORVANE_ICON_SIZES}
  DEPENDS dorvane-render-icon ${dorvane_data}/icons/clock.svg
  COMMENT "Drawing the application icon in every size" VERBATIM)
add_custom_target(dorvane_icons ALL DEPENDS ${icon_pngs})
install(DIRECTORY ${dorvane_generated}/icons/ DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor)

# Man pages from the programs' own --help, so they never drift from it.
find_program(HELP2MAN help2man)
if(HELP2MAN)
  set(man_pages)
  foreach(program dorvane dorvane-archive)
    if(program STREQUAL "dorvane")
      set(summary "reminders with live countdowns in the system tray")
    else()
      set(summary "show Dorvane's stored files as JSON and check reminder files")
    endif()
    set(page ${dorvane_generated}/man/${program}.1)
    add_custom_command(OUTPUT ${page}.gz
      COMMAND ${CMAKE_COMMAND} -E make_directory ${dorvane_generated}/man
      COMMAND ${CMAKE_COMMAND} -E env QT_QPA_PLATFORM=offscreen
        ${HELP2MAN} --no-info --no-discard-stderr --section=1 --name=${summary} --output=${page}
        $<TARGET_FILE:${program}>
      COMMAND gzip -9nf ${page}
      DEPENDS ${program}
      COMMENT "Writing the man page of ${program}" VERBATIM)
    list(APPEND man_pages ${page}.gz)
  endforeach()
  # dorvane's page in each language of po/LINGUAS, from its --help in that language. help2man's own
  # headings follow the language only under a generated locale of it (scripts/setup makes them); else
  # C.UTF-8, under which gettext still follows LANGUAGE for the help itself.
  execute_process(COMMAND locale -a OUTPUT_VARIABLE system_locales ERROR_QUIET)
  string(REPLACE "\n" ";" system_locales "${system_locales}")
  foreach(lang ${DORVANE_LINGUAS})
    set(man_locale C.UTF-8)
    foreach(candidate ${system_locales})
      if(candidate MATCHES "^${lang}(_[A-Z]+)?\\.(utf8|UTF-8)$")
        set(man_locale ${candidate})
        break()
      endif()
    endforeach()
    if(man_locale STREQUAL "C.UTF-8")
      message(STATUS "No ${lang} locale generated: its man page keeps help2man's English headings")
    endif()
    set(page ${dorvane_generated}/man/${lang}/man1/dorvane.1)
    add_custom_command(OUTPUT ${page}.gz
      COMMAND ${CMAKE_COMMAND} -E make_directory ${dorvane_generated}/man/${lang}/man1
      COMMAND ${CMAKE_COMMAND} -E env QT_QPA_PLATFORM=offscreen LC_ALL=${man_locale} LANGUAGE=${lang}
        ${HELP2MAN} --locale=${man_locale} --no-info --no-discard-stderr --section=1
        "--name=reminders with live countdowns in the system tray" --output=${page} $<TARGET_FILE:dorvane>
      COMMAND gzip -9nf ${page}
      DEPENDS dorvane ${DORVANE_LOCALE_DIR}/${lang}/LC_MESSAGES/dorvane.mo
      COMMENT "Writing the ${lang} man page of dorvane" VERBATIM)
    list(APPEND man_pages ${page}.gz)
    install(FILES ${page}.gz DESTINATION ${CMAKE_INSTALL_MANDIR}/${lang}/man1)
  endforeach()
  add_custom_target(dorvane_man_pages ALL DEPENDS ${man_pages})
  list(FILTER man_pages EXCLUDE REGEX "/man/[^/]+/man1/")
  install(FILES ${man_pages} DESTINATION ${CMAKE_INSTALL_MANDIR}/man1)
else()
  message(WARNING "help2man not found (scripts/setup installs it): no man pages will be installed")
endif()

# Software centres' entry: AppStream metadata with the screenshots of docs/screenshots/, which are
# published under DORVANE_SCREENSHOTS.
set(DORVANE_SCREENSHOTS "https://www.quillfen.com/dorvane/screenshots/" CACHE STRING
  "The web address under which docs/screenshots/ is published")
set(DORVANE_RELEASE_DATE 2027-01-01)
set(dorvane_metainfo ${dorvane_generated}/${DORVANE_APPSTREAM_ID}.metainfo.xml)
# Filled in, then translated: name, summary, description and captions by the rules gettext ships for
# AppStream, which go by the file's name (*.metainfo.xml).
configure_file(${dorvane_data}/appstream/dorvane.metainfo.xml.in
  ${dorvane_generated}/untranslated/${DORVANE_APPSTREAM_ID}.metainfo.xml @ONLY)
add_custom_command(OUTPUT ${dorvane_metainfo}
  COMMAND ${MSGFMT} --xml --template=${dorvane_generated}/untranslated/${DORVANE_APPSTREAM_ID}.metainfo.xml
          -d ${DORVANE_PO_DIR} -o ${dorvane_metainfo}
  DEPENDS ${dorvane_generated}/untranslated/${DORVANE_APPSTREAM_ID}.metainfo.xml ${DORVANE_PO_DIR}/LINGUAS
          ${dorvane_catalogs}
  COMMENT "Translating the AppStream metadata" VERBATIM)
add_custom_target(dorvane_metainfo ALL DEPENDS ${dorvane_metainfo})
install(FILES ${dorvane_metainfo} DESTINATION ${CMAKE_INSTALL_DATADIR}/metainfo)

# Shell completions where each shell looks for a package's own.
install(FILES ${dorvane_data}/completions/dorvane.bash DESTINATION ${CMAKE_INSTALL_DATADIR}/bash-completion/completions
  RENAME dorvane)
install(FILES ${dorvane_data}/completions/_dorvane DESTINATION ${CMAKE_INSTALL_DATADIR}/zsh/vendor-completions)
install(FILES ${dorvane_data}/completions/dorvane.fish DESTINATION ${CMAKE_INSTALL_DATADIR}/fish/vendor_completions.d)

if(DORVANE_TESTS)
  find_program(APPSTREAMCLI appstreamcli)
  find_program(DESKTOP_FILE_VALIDATE desktop-file-validate)
  if(APPSTREAMCLI)
    add_test(NAME metainfo_validates COMMAND ${APPSTREAMCLI} validate --no-net --pedantic ${dorvane_metainfo})
    set_tests_properties(metainfo_validates PROPERTIES LABELS qt)
  endif()
  if(DESKTOP_FILE_VALIDATE)
    add_test(NAME desktop_entry_validates
      COMMAND ${DESKTOP_FILE_VALIDATE} ${dorvane_data}/desktop/dorvane.desktop ${dorvane_desktop})
    set_tests_properties(desktop_entry_validates PROPERTIES LABELS qt)
  endif()
endif()

# What Debian asks of every package: the machine-readable copyright file and the packaging changelog
# (changelog.Debian.gz, as the package's version carries a Debian revision), compressed reproducibly.
set(DORVANE_DEBIAN_REVISION 1)
# Dated by the release, so that the same sources always make the same changelog.
execute_process(COMMAND env LC_ALL=C date -u -d ${DORVANE_RELEASE_DATE} "+%a, %d %b %Y 00:00:00 +0000"
  OUTPUT_VARIABLE DORVANE_CHANGELOG_DATE OUTPUT_STRIP_TRAILING_WHITESPACE COMMAND_ERROR_IS_FATAL ANY)
set(DORVANE_PACKAGE_MAINTAINER "Quillfen <dorvane@quillfen.com>" CACHE STRING
  "The Maintainer field of the Debian package")
set(dorvane_changelog ${dorvane_generated}/doc/changelog.Debian)
set(DORVANE_DEBIAN_VERSION ${PROJECT_VERSION}-${DORVANE_DEBIAN_REVISION})
file(READ ${dorvane_data}/debian/changelog.in dorvane_changelog_text)
string(CONFIGURE "${dorvane_changelog_text}" dorvane_changelog_text @ONLY)
file(WRITE ${dorvane_changelog}.new "${dorvane_changelog_text}")
file(COPY_FILE ${dorvane_changelog}.new ${dorvane_changelog} ONLY_IF_DIFFERENT)
add_custom_command(OUTPUT ${dorvane_changelog}.gz
  COMMAND gzip -9nkf ${dorvane_changelog}
  DEPENDS ${dorvane_changelog}
  COMMENT "Compressing the Debian changelog" VERBATIM)
add_custom_target(dorvane_debian_changelog ALL DEPENDS ${dorvane_changelog}.gz)
install(FILES ${dorvane_data}/debian/copyright ${dorvane_changelog}.gz
  DESTINATION ${CMAKE_INSTALL_DATADIR}/doc/dorvane)

# The Debian package. Its dependencies are the Debian packages of the libraries the programs link.
set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME dorvane)
set(CPACK_PACKAGE_VENDOR Quillfen)
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "Reminders with live countdowns in the system tray")
# CPack puts the summary line above this long description.
set(CPACK_DEBIAN_PACKAGE_DESCRIPTION "Dorvane keeps a queue of reminders in the system tray. Its menu shows every
reminder with a live countdown; a reminder that comes due opens an alert window
with a sound, and can send an email or SMS, or run a task. Reminders repeat,
keep to weekdays and hours, come from calendars, and are shared between
computers through a synchronised folder.")
set(CPACK_DEBIAN_PACKAGE_RELEASE ${DORVANE_DEBIAN_REVISION})
set(CPACK_DEBIAN_PACKAGE_MAINTAINER ${DORVANE_PACKAGE_MAINTAINER})
set(CPACK_DEBIAN_PACKAGE_HOMEPAGE ${DORVANE_PRODUCT_PAGE})
set(CPACK_DEBIAN_PACKAGE_SECTION utils)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
# Beside the linked libraries: the time zone database, the one source of zone rules, and setcap for the
# postinst, which lets the program wake the computer for a reminder.
set(CPACK_DEBIAN_PACKAGE_DEPENDS "tzdata, libcap2-bin")
set(DORVANE_INSTALLED_PROGRAM "${CPACK_PACKAGING_INSTALL_PREFIX}/${CMAKE_INSTALL_BINDIR}/dorvane")
if(NOT CPACK_PACKAGING_INSTALL_PREFIX)
  set(DORVANE_INSTALLED_PROGRAM "/usr/${CMAKE_INSTALL_BINDIR}/dorvane")
endif()
configure_file(${CMAKE_CURRENT_LIST_DIR}/debian/postinst.in ${PROJECT_BINARY_DIR}/debian/postinst @ONLY
  FILE_PERMISSIONS OWNER_READ OWNER_WRITE OWNER_EXECUTE GROUP_READ GROUP_EXECUTE WORLD_READ WORLD_EXECUTE)
set(CPACK_DEBIAN_PACKAGE_CONTROL_EXTRA ${PROJECT_BINARY_DIR}/debian/postinst)
# Wayland sessions can also run Dorvane through XWayland, so the Wayland plugin is only recommended.
# Qt's own texts (button boxes, file dialogs) in the user's language come with Qt's translations.
set(CPACK_DEBIAN_PACKAGE_RECOMMENDS "qt6-wayland, qt6-translations-l10n")
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_CONTROL_STRICT_PERMISSION ON)
set(CPACK_STRIP_FILES ON)
set(CPACK_PACKAGE_CHECKSUM SHA256)
include(CPack)
