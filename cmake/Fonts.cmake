# Bundles the icon and title fonts into the Qt resources. scripts/setup fetches them into .deps/.
set(NIMBREL_DEPS_DIR ${PROJECT_SOURCE_DIR}/.deps CACHE PATH "Where scripts/setup puts fetched fonts")
set(NIMBREL_MDI_FONT ${NIMBREL_DEPS_DIR}/node_modules/@mdi/font/fonts/materialdesignicons-webfont.ttf)
set(NIMBREL_PACIFICO_FONT ${NIMBREL_DEPS_DIR}/Pacifico-Regular.ttf)
find_file(NIMBREL_MATERIAL_ICONS_FONT MaterialIcons-Regular.ttf
    PATHS /usr/share/fonts/truetype/material-design-icons-iconfont NO_DEFAULT_PATH)

function(nimbrel_bundle_fonts target)
    foreach(font IN ITEMS ${NIMBREL_MDI_FONT} ${NIMBREL_PACIFICO_FONT} ${NIMBREL_MATERIAL_ICONS_FONT})
        if(NOT EXISTS "${font}")
            message(FATAL_ERROR "Font ${font} is missing: run scripts/setup first")
        endif()
    endforeach()
    set(fonts_dir ${CMAKE_CURRENT_BINARY_DIR}/fonts)
    file(MAKE_DIRECTORY ${fonts_dir})
    configure_file(${NIMBREL_MDI_FONT} ${fonts_dir}/MaterialDesignIcons.ttf COPYONLY)
    configure_file(${NIMBREL_PACIFICO_FONT} ${fonts_dir}/Pacifico.ttf COPYONLY)
    configure_file(${NIMBREL_MATERIAL_ICONS_FONT} ${fonts_dir}/MaterialIcons.ttf COPYONLY)
    qt_add_resources(${target} nimbrel_fonts
        PREFIX /fonts
        BASE ${fonts_dir}
        FILES ${fonts_dir}/MaterialDesignIcons.ttf ${fonts_dir}/Pacifico.ttf ${fonts_dir}/MaterialIcons.ttf)
endfunction()
