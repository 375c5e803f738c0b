# The installed program and its Debian package.
#
# `cmake --install` puts under the prefix: bin/tavrixel; the icon at every
# hicolor size, drawn from Resources/icons/tavrixel.svg at build time; the menu
# entry, the project file type and the AppStream entry; the manual page and
# the package's copyright and changelog. The build tree holds the same share/
# beside bin/, so the program finds its icon there as it does installed
# (share/ next to the folder of the program). share/tavrixel/ is where the
# built-in Bible is looked for; none is shipped. The phone page is compiled in.
# CPack makes the .deb from those rules (scripts/package).

# The package is made from the program alone, not every tool of the build.
set(CMAKE_SKIP_INSTALL_ALL_DEPENDENCY ON)
set(TVX_APP_ID br.com.tavrixel.Tavrixel)
set(TVX_HOMEPAGE "https://tavrixel.com.br/" CACHE STRING "Home page named by the package and the AppStream entry")
set(TVX_SCREENSHOT_URL "https://tavrixel.com.br/capturas/janela.png" CACHE STRING
    "Where the AppStream entry's screenshot (Resources/desktop/janela.png) is published")
set(TVX_MAINTAINER "Equipe do Tavrixel <contato@tavrixel.com.br>" CACHE STRING "The package's maintainer")

set(TVX_SHARE ${PROJECT_BINARY_DIR}/share)
set(TVX_DESKTOP ${PROJECT_SOURCE_DIR}/Resources/desktop)
set(TVX_ICON ${PROJECT_SOURCE_DIR}/Resources/icons/tavrixel.svg)
set(TVX_ICON_SIZES 16 22 24 32 48 64 128 256 512)

find_program(RSVG_CONVERT rsvg-convert REQUIRED)
find_program(GZIP gzip REQUIRED)

# The date of the last commit dates the release: the same sources make the
# same files.
execute_process(COMMAND git log -1 --format=%cs WORKING_DIRECTORY ${PROJECT_SOURCE_DIR}
                OUTPUT_VARIABLE TVX_RELEASE_DATE OUTPUT_STRIP_TRAILING_WHITESPACE ERROR_QUIET)
execute_process(COMMAND git log -1 --format=%cD WORKING_DIRECTORY ${PROJECT_SOURCE_DIR}
                OUTPUT_VARIABLE TVX_RELEASE_TIME OUTPUT_STRIP_TRAILING_WHITESPACE ERROR_QUIET)
if(NOT TVX_RELEASE_DATE)
  string(TIMESTAMP TVX_RELEASE_DATE "%Y-%m-%d" UTC)
  string(TIMESTAMP TVX_RELEASE_TIME "%a, %d %b %Y %H:%M:%S +0000" UTC)
endif()

set(generated "")
foreach(size ${TVX_ICON_SIZES})
  set(png ${TVX_SHARE}/icons/hicolor/${size}x${size}/apps/tavrixel.png)
  add_custom_command(OUTPUT ${png}
    COMMAND ${CMAKE_COMMAND} -E make_directory ${TVX_SHARE}/icons/hicolor/${size}x${size}/apps
    COMMAND ${RSVG_CONVERT} --width=${size} --height=${size} --output=${png} ${TVX_ICON}
    DEPENDS ${TVX_ICON} VERBATIM)
  list(APPEND generated ${png})
  install(FILES ${png} DESTINATION share/icons/hicolor/${size}x${size}/apps)
endforeach()
set(svg ${TVX_SHARE}/icons/hicolor/scalable/apps/tavrixel.svg)
add_custom_command(OUTPUT ${svg} COMMAND ${CMAKE_COMMAND} -E copy ${TVX_ICON} ${svg} DEPENDS ${TVX_ICON} VERBATIM)
list(APPEND generated ${svg})

# Debian keeps manual pages and changelogs compressed, without a name or date
# in the header.
function(tvx_gzip source target)
  add_custom_command(OUTPUT ${target}
    COMMAND sh -c "${GZIP} -9nc \"$1\" > \"$2\"" sh ${source} ${target}
    DEPENDS ${source} VERBATIM)
endfunction()
tvx_gzip(${TVX_DESKTOP}/tavrixel.1 ${TVX_SHARE}/man/man1/tavrixel.1.gz)
configure_file(${TVX_DESKTOP}/changelog.in ${PROJECT_BINARY_DIR}/generated/changelog @ONLY)
tvx_gzip(${PROJECT_BINARY_DIR}/generated/changelog ${TVX_SHARE}/doc/tavrixel/changelog.gz)
list(APPEND generated ${TVX_SHARE}/man/man1/tavrixel.1.gz ${TVX_SHARE}/doc/tavrixel/changelog.gz)
configure_file(${TVX_DESKTOP}/${TVX_APP_ID}.metainfo.xml.in ${TVX_SHARE}/metainfo/${TVX_APP_ID}.metainfo.xml @ONLY)

add_custom_target(tavrixel_share ALL DEPENDS ${generated})
add_dependencies(tavrixel tavrixel_share)

install(TARGETS tavrixel RUNTIME DESTINATION bin)
# The test build's libraries are shared, gigabytes of them with the
# sanitizers: its installed program keeps using them where they were built.
# The package's are static, inside the program.
if(TVX_SHARED_LIBRARIES)
  get_property(libs GLOBAL PROPERTY TVX_LIBRARIES)
  set(dirs "")
  foreach(lib ${libs})
    get_target_property(dir ${lib} BINARY_DIR)
    list(APPEND dirs ${dir})
  endforeach()
  list(REMOVE_DUPLICATES dirs)
  set_target_properties(tavrixel PROPERTIES INSTALL_RPATH "${dirs}")
endif()
install(FILES ${svg} DESTINATION share/icons/hicolor/scalable/apps)
install(FILES ${TVX_DESKTOP}/${TVX_APP_ID}.desktop DESTINATION share/applications)
install(FILES ${TVX_DESKTOP}/tavrixel-projeto.xml DESTINATION share/mime/packages RENAME tavrixel.xml)
install(FILES ${TVX_SHARE}/metainfo/${TVX_APP_ID}.metainfo.xml DESTINATION share/metainfo)
install(FILES ${TVX_SHARE}/man/man1/tavrixel.1.gz DESTINATION share/man/man1)
install(FILES ${TVX_DESKTOP}/copyright ${TVX_SHARE}/doc/tavrixel/changelog.gz DESTINATION share/doc/tavrixel)

# The package: its library dependencies are worked out by dpkg-shlibdeps
# from the program; Depends names only what no library link shows (the fonts
# the show's defaults resolve to, Qt's Portuguese texts and image plugins:
# the SVG reader comes with libqt6svg6, which the program need not link).
set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME tavrixel)
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_VENDOR "Tavrixel")
set(CPACK_PACKAGE_CONTACT "${TVX_MAINTAINER}")
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_STRIP_FILES ON)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(CPACK_DEBIAN_PACKAGE_DEPENDS
    "fonts-urw-base35, fonts-texgyre, fonts-lato, fonts-dejavu-core, fonts-symbola, fonts-droid-fallback, fonts-nanum, qt6-translations-l10n, qt6-image-formats-plugins, libqt6svg6")
# Cameras reach Qt Multimedia through GStreamer's video capture.
set(CPACK_DEBIAN_PACKAGE_RECOMMENDS "gstreamer1.0-plugins-good")
set(CPACK_DEBIAN_PACKAGE_SECTION video)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
set(CPACK_DEBIAN_PACKAGE_HOMEPAGE "${TVX_HOMEPAGE}")
set(CPACK_DEBIAN_PACKAGE_CONTROL_STRICT_PERMISSION ON)
set(CPACK_INSTALL_DEFAULT_DIRECTORY_PERMISSIONS
    OWNER_READ OWNER_WRITE OWNER_EXECUTE GROUP_READ GROUP_EXECUTE WORLD_READ WORLD_EXECUTE)
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "grafismo e transmissão ao vivo para espaços pequenos")
# The synopsis is the summary above; CPack indents these lines below it.
set(CPACK_DEBIAN_PACKAGE_DESCRIPTION "O Tavrixel é um programa de produção ao vivo para um campo de futebol, uma
igreja, um salão de eventos ou uma emissora local. Um só operador põe no ar
tarjas, letreiro, placar e versículos, corta o programa entre câmeras,
mistura o áudio, transmite para vários destinos RTMP e RTMPS e grava, e pode
ser comandado pelo celular na rede local.")
include(CPack)
