# Install rules: the wrapper, the two interface headers, a pkg-config file,
# and the stand-in core next to the wrapper when it is built. aacdec (tools/)
# and the GStreamer plugin (gst/) install themselves when they are built.
#   cmake --install BUILD [--prefix DIR] [--component runtime|development|core|tools]
install(TARGETS aacd_wrap
  LIBRARY DESTINATION ${CMAKE_INSTALL_LIBDIR} COMPONENT runtime)
install(FILES ${CMAKE_SOURCE_DIR}/include/aacd_host.h ${CMAKE_SOURCE_DIR}/include/aacd_core.h
  DESTINATION ${CMAKE_INSTALL_INCLUDEDIR} COMPONENT development)

# The scriptable test core is never installed: a system without the
# stand-in core provides the real one under the same name.
if(TARGET aacd_core)
  install(TARGETS aacd_core
    LIBRARY DESTINATION ${CMAKE_INSTALL_LIBDIR} COMPONENT core)
endif()

install(CODE "
  set(AACD_PC_TEMPLATE \"${CMAKE_SOURCE_DIR}/cmake/aacd.pc.in\")
  set(AACD_PC_OUTPUT \"${CMAKE_BINARY_DIR}/aacd.pc\")
  set(AACD_PC_VERSION \"${PROJECT_VERSION}\")
  set(AACD_PC_LIBDIR_REL \"${CMAKE_INSTALL_LIBDIR}\")
  set(AACD_PC_INCLUDEDIR_REL \"${CMAKE_INSTALL_INCLUDEDIR}\")
  include(\"${CMAKE_SOURCE_DIR}/cmake/write_pc.cmake\")
" COMPONENT development)
install(FILES ${CMAKE_BINARY_DIR}/aacd.pc
  DESTINATION ${CMAKE_INSTALL_LIBDIR}/pkgconfig COMPONENT development)
