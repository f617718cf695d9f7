# The install layout of a Debian system and its packages: `cpack -G DEB` in the build folder makes
#   nimbrel_<version>_amd64.deb                   the client
#   nimbrel-account-server_<version>_amd64.deb    the reference account server
# The client lives in /usr/lib/nimbrel/ as it lives in the build folder: the program with assets/,
# link/ and connect/ray beside it. Those three are links: into /usr/share/nimbrel/ for the data,
# and to Debian's /usr/bin/v2ray for the core (the package depends on v2ray). /usr/bin/nimbrel
# leads to the program. Nothing there is written at run time: the client writes into the user's
# own folders only.
set(NIMBREL_PACKAGE_ID "example.nimbrel_net.NimbrelVPN" CACHE STRING "AppStream id of the client")
set(NIMBREL_PACKAGE_CONTACT "The NimbrelVPN developers <packages@nimbrel-net.example>"
    CACHE STRING "Maintainer of the packages")

set(package_files ${CMAKE_BINARY_DIR}/package-files)
set(packaging ${PROJECT_SOURCE_DIR}/packaging/linux)

# Manual pages and change logs go compressed, without a time stamp, so every build gives the same file.
set(compressed "")
foreach(text IN ITEMS nimbrel.1 nimbrel-account-server.1 changelog)
    configure_file(${packaging}/${text} ${package_files}/${text} @ONLY)
    add_custom_command(OUTPUT ${package_files}/${text}.gz
                       COMMAND gzip -9nc ${package_files}/${text} > ${package_files}/${text}.gz
                       DEPENDS ${package_files}/${text} VERBATIM)
    list(APPEND compressed ${package_files}/${text}.gz)
endforeach()
add_custom_target(nimbrel_package_files ALL DEPENDS ${compressed})
configure_file(${packaging}/metainfo.xml.in ${package_files}/${NIMBREL_PACKAGE_ID}.metainfo.xml @ONLY)

# The links, relative so that the tree works wherever it is unpacked.
file(MAKE_DIRECTORY ${package_files}/links/connect)
file(CREATE_LINK ../../share/nimbrel/assets ${package_files}/links/assets SYMBOLIC)
file(CREATE_LINK ../../share/nimbrel/link ${package_files}/links/link SYMBOLIC)
file(CREATE_LINK ../../../bin/v2ray ${package_files}/links/connect/ray SYMBOLIC)
file(CREATE_LINK ../lib/nimbrel/nimbrel ${package_files}/links/nimbrel SYMBOLIC)

install(TARGETS nimbrel RUNTIME DESTINATION lib/nimbrel COMPONENT client)
install(FILES ${package_files}/links/assets ${package_files}/links/link DESTINATION lib/nimbrel
        COMPONENT client)
install(FILES ${package_files}/links/connect/ray DESTINATION lib/nimbrel/connect COMPONENT client)
install(FILES ${package_files}/links/nimbrel DESTINATION bin COMPONENT client)
install(DIRECTORY ${PROJECT_SOURCE_DIR}/assets/ DESTINATION share/nimbrel/assets COMPONENT client)
install(FILES ${PROJECT_SOURCE_DIR}/link/config.json DESTINATION share/nimbrel/link COMPONENT client)
install(FILES ${packaging}/nimbrel.desktop DESTINATION share/applications COMPONENT client)
install(DIRECTORY ${PROJECT_SOURCE_DIR}/packaging/icons/ DESTINATION share/icons COMPONENT client)
install(FILES ${package_files}/${NIMBREL_PACKAGE_ID}.metainfo.xml DESTINATION share/metainfo COMPONENT client)
install(FILES ${package_files}/nimbrel.1.gz DESTINATION share/man/man1 COMPONENT client)
install(FILES ${packaging}/copyright ${package_files}/changelog.gz DESTINATION share/doc/nimbrel
        COMPONENT client)
install(FILES ${packaging}/nimbrel.lintian-overrides DESTINATION share/lintian/overrides RENAME nimbrel
        COMPONENT client)

set(components client)
if(TARGET nimbrel-account-server)
    install(TARGETS nimbrel-account-server RUNTIME DESTINATION bin COMPONENT server)
    install(FILES ${package_files}/nimbrel-account-server.1.gz DESTINATION share/man/man1 COMPONENT server)
    install(FILES ${package_files}/changelog.gz DESTINATION share/doc/nimbrel-account-server COMPONENT server)
    install(FILES ${packaging}/copyright.server DESTINATION share/doc/nimbrel-account-server RENAME copyright
            COMPONENT server)
    list(APPEND components server)
endif()

set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME nimbrel)
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_VENDOR "The NimbrelVPN developers")
set(CPACK_PACKAGE_CONTACT ${NIMBREL_PACKAGE_CONTACT})
set(CPACK_PACKAGE_HOMEPAGE_URL ${NIMBREL_WEBSITE})
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_PACKAGE_DIRECTORY ${CMAKE_BINARY_DIR}/packages)
# Stripped as Debian strips its packages (symbols, comments and notes go), before they are packed.
set(CPACK_PRE_BUILD_SCRIPTS ${PROJECT_SOURCE_DIR}/cmake/PackageStrip.cmake)
set(CPACK_COMPONENTS_ALL ${components})
set(CPACK_DEB_COMPONENT_INSTALL ON)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION net)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
set(CPACK_DEBIAN_PACKAGE_CONTROL_STRICT_PERMISSION ON)
# Libraries found by dpkg-shlibdeps; what is loaded or run by name is listed below.
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)

set(CPACK_DEBIAN_CLIENT_PACKAGE_NAME nimbrel)
# The core (Debian's V2Ray); the QML modules, the desktop's credential store library (libsecret)
# and the cursor theme library that Qt and the keychain load at run time; the tools that change the
# system proxy (gsettings with its proxy schema, dbus-send); a font for the Chinese texts.
set(CPACK_DEBIAN_CLIENT_PACKAGE_DEPENDS
    "v2ray, libsecret-1-0, libxcursor1, qml6-module-qtqml, qml6-module-qtqml-models, qml6-module-qtqml-workerscript, qml6-module-qtquick, qml6-module-qtquick-controls, qml6-module-qtquick-templates, qml6-module-qtquick-window, qml6-module-qtquick-layouts, libglib2.0-bin, gsettings-desktop-schemas, dbus-bin, fonts-wqy-microhei | fonts-noto-cjk")
# Keeps the login token; without one the user signs in at every start.
set(CPACK_DEBIAN_CLIENT_PACKAGE_RECOMMENDS "gnome-keyring")
string(CONCAT CPACK_COMPONENT_CLIENT_DESCRIPTION
    "desktop VPN client with one-button connect\n"
    "NimbrelVPN signs in to the provider's account server, lets the user pick a\n"
    "proxy line and connects with one button: it starts the V2Ray core with a\n"
    "local HTTP proxy on 127.0.0.1:10809 and points the desktop's system proxy at\n"
    "it. It also shows the subscription time, opens the payment page for more,\n"
    "and lists shared websites.")
set(CPACK_DEBIAN_SERVER_PACKAGE_NAME nimbrel-account-server)
string(CONCAT CPACK_COMPONENT_SERVER_DESCRIPTION
    "reference account server for the NimbrelVPN client\n"
    "Accounts, sign-up codes, login tokens, proxy lines with their V2Ray client\n"
    "configurations, the link check, due dates, recharge orders with a payment\n"
    "page, prices, the shared website list and the current client version, over\n"
    "plain HTTP with JSON and one SQLite file.")
include(CPack)
