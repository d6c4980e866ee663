# The Debian package: tintora_<version>_<arch>.deb, its dependencies worked
# out by dpkg-shlibdeps from the programs' shared libraries.
set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME tintora)
set(CPACK_PACKAGE_VERSION "${PROJECT_VERSION}")
set(CPACK_PACKAGE_VENDOR "Tintora")
set(CPACK_PACKAGE_CONTACT "Tintora maintainers <maintainers@users.noreply.c-seed-cca3cde4.example>")
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_STRIP_FILES ON)
set(CPACK_OUTPUT_FILE_PREFIX "${PROJECT_SOURCE_DIR}/dist")

set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION graphics)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(CPACK_DEBIAN_PACKAGE_CONTROL_STRICT_PERMISSION ON)
set(CPACK_DEBIAN_PACKAGE_HOMEPAGE "")
# The first line is the synopsis, the rest the extended description.
set(CPACK_DEBIAN_PACKAGE_DESCRIPTION "image colour counter for BMP, PNG, XBM, JPEG, GIF, WebP and TIFF
Tintora opens a Windows bitmap, a PNG or an X bitmap and counts its
colours: every distinct colour with its pixel count, in order of first
appearance, or the pixels of one colour given as hexadecimal text. The
command-line tool also reads JPEG, GIF, WebP and TIFF files, chosen by
their content.
.
The package holds the desktop window (tintora, Qt 6) and the
command-line tool tintora-cli, which gives the same results as text,
CSV, JSON or an SVG picture of swatches, for scripts and headless use.")
if(TINTORA_PYTHON)
  # The module serves Debian's python3 of the build (its extension carries
  # that version's tag) and hands numpy arrays out.
  set(CPACK_DEBIAN_PACKAGE_DESCRIPTION "${CPACK_DEBIAN_PACKAGE_DESCRIPTION}
.
It also holds the Python module tintora for Debian's python3: numpy
arrays, files and sets of files counted as the tool counts them.")
  set(CPACK_DEBIAN_PACKAGE_DEPENDS
      "python3 (>= ${Python3_VERSION_MAJOR}.${Python3_VERSION_MINOR}), python3 (<< ${Python3_VERSION_MAJOR}.${Python3_VERSION_MINOR}.99), python3-numpy")
  set(CPACK_DEBIAN_PACKAGE_SUGGESTS "python3-dask, python3-distributed")
endif()

# Directories in the package are 0755 whatever the builder's umask.
set(CPACK_INSTALL_DEFAULT_DIRECTORY_PERMISSIONS
    OWNER_READ OWNER_WRITE OWNER_EXECUTE GROUP_READ GROUP_EXECUTE WORLD_READ WORLD_EXECUTE)

include(CPack)
