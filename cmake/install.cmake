# SPDX-License-Identifier: LGPL-2.1-or-later
# Every install rule of the project, included by the root CMakeLists.txt
# only with AACD_INSTALL, after the targets are defined: the wrapper, the
# interface headers (with the version header aacd_host.h includes), the host
# side (aacd::host), a pkg-config file, a CMake package (find_package(aacd
# CONFIG) gives the targets aacd::aacd, the wrapper, and aacd::host), the
# stand-in core next to the wrapper, and, when they are built, aacdec with
# its container module and the GStreamer plugin.
#   cmake --install BUILD [--prefix DIR] [--component runtime|development|core|tools|gstreamer]
include(CMakePackageConfigHelpers)

# The host side: a static library and its header.
set_target_properties(aacd_host PROPERTIES EXPORT_NAME host)
install(TARGETS aacd_host EXPORT aacdTargets
  ARCHIVE DESTINATION ${CMAKE_INSTALL_LIBDIR} COMPONENT development)
install(FILES ${PROJECT_SOURCE_DIR}/include/aacd_host_loop.h
  DESTINATION ${CMAKE_INSTALL_INCLUDEDIR} COMPONENT development)

install(TARGETS aacd_wrap EXPORT aacdTargets
  LIBRARY DESTINATION ${CMAKE_INSTALL_LIBDIR} COMPONENT runtime)
install(FILES ${PROJECT_SOURCE_DIR}/include/aacd_host.h ${PROJECT_SOURCE_DIR}/include/aacd_core.h
  ${AACD_GENERATED_INCLUDE_DIR}/aacd_version.h
  DESTINATION ${CMAKE_INSTALL_INCLUDEDIR} COMPONENT development)

# The scriptable test core is never installed: a system without the
# stand-in core provides the real one under the same name. The stand-in
# core joins the package, since the wrapper is linked against it.
if(TARGET aacd_core)
  set_target_properties(aacd_core PROPERTIES EXPORT_NAME core)
  install(TARGETS aacd_core EXPORT aacdTargets
    LIBRARY DESTINATION ${CMAKE_INSTALL_LIBDIR} COMPONENT core)
endif()

set(AACD_CMAKE_PACKAGE_DIR ${CMAKE_INSTALL_LIBDIR}/cmake/aacd)
install(EXPORT aacdTargets NAMESPACE aacd:: DESTINATION ${AACD_CMAKE_PACKAGE_DIR}
  COMPONENT development)
configure_package_config_file(${PROJECT_SOURCE_DIR}/cmake/aacdConfig.cmake.in
  ${PROJECT_BINARY_DIR}/aacdConfig.cmake
  INSTALL_DESTINATION ${AACD_CMAKE_PACKAGE_DIR})
write_basic_package_version_file(${PROJECT_BINARY_DIR}/aacdConfigVersion.cmake
  COMPATIBILITY SameMajorVersion)
install(FILES ${PROJECT_BINARY_DIR}/aacdConfig.cmake ${PROJECT_BINARY_DIR}/aacdConfigVersion.cmake
  DESTINATION ${AACD_CMAKE_PACKAGE_DIR} COMPONENT development)

install(CODE "
  set(AACD_PC_TEMPLATE \"${PROJECT_SOURCE_DIR}/cmake/aacd.pc.in\")
  set(AACD_PC_OUTPUT \"${PROJECT_BINARY_DIR}/aacd.pc\")
  set(AACD_PC_VERSION \"${PROJECT_VERSION}\")
  set(AACD_PC_LIBDIR_REL \"${CMAKE_INSTALL_LIBDIR}\")
  set(AACD_PC_INCLUDEDIR_REL \"${CMAKE_INSTALL_INCLUDEDIR}\")
  include(\"${PROJECT_SOURCE_DIR}/cmake/write_pc.cmake\")
" COMPONENT development)
install(FILES ${PROJECT_BINARY_DIR}/aacd.pc
  DESTINATION ${CMAKE_INSTALL_LIBDIR}/pkgconfig COMPONENT development)

# aacdec finds the library relative to its own directory (tools/aacdec), so
# it needs no run path; its container module goes to lib/aacdec/.
if(TARGET aacdec)
  install(TARGETS aacdec RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR} COMPONENT tools)
endif()
if(TARGET aacdec_demux)
  install(TARGETS aacdec_demux LIBRARY DESTINATION ${CMAKE_INSTALL_LIBDIR}/aacdec COMPONENT tools)
endif()
# The plugin finds the library one directory above its own (gst/).
if(TARGET gstaacd)
  install(TARGETS gstaacd LIBRARY DESTINATION ${AACD_GST_PLUGIN_DIR} COMPONENT gstreamer)
endif()
