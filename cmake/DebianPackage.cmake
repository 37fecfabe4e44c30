# The Debian package, made by CPack from what `cmake --install` installs:
#   cpack -G DEB --config <build>/CPackConfig.cmake   (scripts/package runs it)
set(TALMORIN_MAINTAINER "Talmorin Terminal maintainers <maintainers@users.noreply.c-seed-41c8faa1.example>"
  CACHE STRING "The package's maintainer, as Debian writes it: Name <address>")

set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME talmorin-terminal)
set(CPACK_PACKAGE_VENDOR "Talmorin AG")
set(CPACK_PACKAGE_CONTACT "${TALMORIN_MAINTAINER}")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "serial terminal for NMEA 0183 GPS receivers and instruments")
set(CPACK_PACKAGE_DESCRIPTION [=[
Talmorin Terminal is a desktop terminal for testing equipment that talks
NMEA 0183, such as GPS receivers and marine instruments, over a serial port.
Pick the port and its settings, watch every byte the device sends on a text
pane with scroll-back, and type to send to the device.

Ports are opened by COM names, which a directory of symbolic links maps to
Linux devices; the system's serial ports have fixed COM numbers besides.

The package also contains nmea-talker, which plays a GPS receiver on a
pseudo-terminal so that the terminal can be tried without a device, and
recordings of real NMEA traffic to replay through it.]=])

# The package's files come from the install rules, stripped of debug information.
set(CPACK_STRIP_FILES ON)
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_INSTALL_DEFAULT_DIRECTORY_PERMISSIONS
  OWNER_READ OWNER_WRITE OWNER_EXECUTE GROUP_READ GROUP_EXECUTE WORLD_READ WORLD_EXECUTE)

set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION comm)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
# The terminal's fixed-pitch face; another monospace font works, less exactly.
set(CPACK_DEBIAN_PACKAGE_RECOMMENDS fonts-dejavu-core)
set(CPACK_DEBIAN_PACKAGE_CONTROL_STRICT_PERMISSION ON)

include(CPack)
