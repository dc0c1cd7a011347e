# The Debian package: `cpack -G DEB` in the build folder. Its dependencies
# come from dpkg-shlibdeps; it holds exactly what `cmake --install` puts in
# the prefix.
set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME ${PROJECT_NAME})
set(CPACK_PACKAGE_VENDOR "the vgademos authors")
set(CPACK_PACKAGE_CONTACT "the vgademos authors <authors@vgademos.example>")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "two 1990s DOS demos rebuilt for Linux on an emulated VGA")
# The programs' lines are their summaries (programs.cmake).
# One string: two strings given to set() would make a CMake list, and its
# ";" would reach the package's Description.
set(CPACK_PACKAGE_DESCRIPTION "Two DOS demo programs of the 1990s, frame for frame as the originals drew them,\n\
over a small emulated PC with an SDL2 window, sound and the terminal:")
foreach(program ${DEMOS_PROGRAMS})
  string(APPEND CPACK_PACKAGE_DESCRIPTION "\n- ${program}, ${DEMOS_SUMMARY_${program}}")
endforeach()
set(CPACK_PACKAGE_INSTALL_DIRECTORY ${PROJECT_NAME})
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_RESOURCE_FILE_LICENSE ${PROJECT_SOURCE_DIR}/LICENSE)
set(CPACK_STRIP_FILES ON)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION misc)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
# The window loads SDL2 and libX11 when it opens (host/sdl/sdl_library.h),
# so dpkg-shlibdeps does not see them either: named here.
set(CPACK_DEBIAN_PACKAGE_DEPENDS "libsdl2-2.0-0, libx11-6")
# The completion scripts are read by bash-completion.
set(CPACK_DEBIAN_PACKAGE_SUGGESTS "bash-completion")
# A video recording loads ffmpeg's libraries when it starts (host/outputs/libav.h),
# and a GIF giflib (host/outputs/giflib.h), so dpkg-shlibdeps does not see them:
# recommended, as the versions built against.
set(recommends "")
if(LIBAV_FOUND)
  foreach(lib avformat avcodec avutil swresample)
    string(REGEX MATCH "^[0-9]+" major "${LIBAV_lib${lib}_VERSION}")
    list(APPEND recommends "lib${lib}${major}")
  endforeach()
endif()
if(GIFLIB_INCLUDE_DIR)
  list(APPEND recommends libgif7)
endif()
if(recommends)
  string(REPLACE ";" ", " CPACK_DEBIAN_PACKAGE_RECOMMENDS "${recommends}")
endif()
# Files and folders as Debian wants them, whatever the builder's umask.
set(CPACK_INSTALL_DEFAULT_DIRECTORY_PERMISSIONS
    OWNER_READ OWNER_WRITE OWNER_EXECUTE GROUP_READ GROUP_EXECUTE WORLD_READ WORLD_EXECUTE)
include(CPack)
