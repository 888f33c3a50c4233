# What `cmake --install` puts on a Linux system, in the standard folders: the programs, their
# menu entries and icons, the sprite file type, the thumbnailer and spritetool's man page.
# Included from the top level once every program target exists.
include(GNUInstallDirs)

set(sprite_desktop_dir ${PROJECT_SOURCE_DIR}/resources/desktop)
# The sizes resources/desktop/make_icons.py draws.
set(sprite_icon_sizes 16 32 48 64 128 256)
set(sprite_hicolor_dir ${CMAKE_INSTALL_DATADIR}/icons/hicolor)

# Installs resources/desktop/icons/NAME-SIZE.png as hicolor/SIZExSIZE/CONTEXT/NAME.png.
function(sprite_install_icon name context)
  foreach(size IN LISTS sprite_icon_sizes)
    install(FILES ${sprite_desktop_dir}/icons/${name}-${size}.png
      DESTINATION ${sprite_hicolor_dir}/${size}x${size}/${context}
      RENAME ${name}.png)
  endforeach()
endfunction()

install(TARGETS spritetool RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})

# The sprite type, by name and by its "IDSP" magic, with its icon; and the thumbnailer that
# lets file managers draw sprites with spritetool.
install(FILES ${sprite_desktop_dir}/sprite-tools.xml DESTINATION ${CMAKE_INSTALL_DATADIR}/mime/packages)
sprite_install_icon(image-x-spr mimetypes)
install(FILES ${sprite_desktop_dir}/spritetool.thumbnailer
  DESTINATION ${CMAKE_INSTALL_DATADIR}/thumbnailers)

if(SPRITE_BUILD_GUI)
  install(TARGETS torvane lumetra RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
  install(FILES ${sprite_desktop_dir}/torvane.desktop ${sprite_desktop_dir}/lumetra.desktop
    DESTINATION ${CMAKE_INSTALL_DATADIR}/applications)
  sprite_install_icon(torvane apps)
  sprite_install_icon(lumetra apps)
endif()

# The man page: the program's own --help inside a written frame, made after every build of it.
set(sprite_manpage ${PROJECT_BINARY_DIR}/spritetool.1)
add_custom_command(OUTPUT ${sprite_manpage}
  COMMAND ${CMAKE_COMMAND}
    -DSPRITETOOL=$<TARGET_FILE:spritetool>
    -DTEMPLATE=${PROJECT_SOURCE_DIR}/packaging/spritetool.1.in
    -DOUTPUT=${sprite_manpage}
    -DVERSION=${PROJECT_VERSION}
    -DDATADIR=${CMAKE_INSTALL_FULL_DATADIR}
    -P ${PROJECT_SOURCE_DIR}/cmake/spritetool_manpage.cmake
  DEPENDS spritetool
    ${PROJECT_SOURCE_DIR}/packaging/spritetool.1.in
    ${PROJECT_SOURCE_DIR}/cmake/spritetool_manpage.cmake
  COMMENT "Writing spritetool's man page"
  VERBATIM)
add_custom_target(spritetool_manpage ALL DEPENDS ${sprite_manpage})
install(FILES ${sprite_manpage} DESTINATION ${CMAKE_INSTALL_MANDIR}/man1)
