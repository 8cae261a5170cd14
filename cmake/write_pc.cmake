# SPDX-License-Identifier: LGPL-2.1-or-later
# Writes aacd.pc at install time, so that it names the prefix the files are
# actually installed to (cmake --install BUILD --prefix DIR), not the one
# configured. Run from install(CODE); CMAKE_INSTALL_PREFIX is the install
# prefix there. Inputs: AACD_PC_TEMPLATE, AACD_PC_OUTPUT, AACD_PC_VERSION and
# the install-relative (or absolute) AACD_PC_LIBDIR_REL, AACD_PC_INCLUDEDIR_REL.
set(AACD_PC_PREFIX "${CMAKE_INSTALL_PREFIX}")
foreach(kind LIBDIR INCLUDEDIR)
  if(IS_ABSOLUTE "${AACD_PC_${kind}_REL}")
    set(AACD_PC_${kind} "${AACD_PC_${kind}_REL}")
  else()
    set(AACD_PC_${kind} "\${prefix}/${AACD_PC_${kind}_REL}")
  endif()
endforeach()
configure_file("${AACD_PC_TEMPLATE}" "${AACD_PC_OUTPUT}" @ONLY)
