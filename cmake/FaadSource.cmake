# SPDX-License-Identifier: GPL-2.0-or-later
# FAAD2 built from Debian's source package of the installed libfaad-dev,
# which scripts/install-deps.sh unpacks into .deps/faad2, with two
# corrections to its SBR decoder:
#  - HF patches: the patch construction may end with six patches (a band
#    table from a low start frequency to a high stop frequency with a
#    linear scale needs them); FAAD2 kept at most five, leaving the top
#    subbands without a source and its limiter bands misplaced.
#  - Gain boost: in the envelope that follows a transient envelope at the
#    end of the previous frame no noise is added, so its noise level must not
#    count in the energy the boost compensates; FAAD2 excluded only the
#    current frame's transient envelope.
# Each correction must match the source exactly; a source that differs
# (another FAAD2 version) stops the configuration instead of building
# something untested.
#
# Defines the static library target aacd_faad_fixed (the plain archive, for
# the reference decoder and benchmarks) and sets, in the caller's scope,
# AACD_FAAD_FIXED_INCLUDE_DIR. Does nothing when the source is absent.
function(aacd_faad_from_source src)
  if(NOT EXISTS ${src}/libfaad/decoder.c OR NOT EXISTS ${src}/include/neaacdec.h)
    return()
  endif()
  set(out ${CMAKE_BINARY_DIR}/faad2-fixed)
  file(GLOB sources RELATIVE ${src}/libfaad ${src}/libfaad/*.c ${src}/libfaad/*.h)
  file(GLOB codebooks RELATIVE ${src}/libfaad ${src}/libfaad/codebook/*.h)
  set(corrected sbr_hfgen.c sbr_hfadj.c)
  foreach(f ${sources} ${codebooks})
    if(NOT f IN_LIST corrected)
      configure_file(${src}/libfaad/${f} ${out}/libfaad/${f} COPYONLY)
    endif()
  endforeach()
  configure_file(${src}/include/neaacdec.h ${out}/include/neaacdec.h COPYONLY)
  file(READ ${src}/VERSION version)
  string(STRIP "${version}" version)
  string(REGEX REPLACE "-.*" "" upstream "${version}")

  # replace_exactly FILE COUNT OLD NEW
  function(replace_exactly file count old new)
    file(READ ${src}/libfaad/${file} text)
    string(LENGTH "${text}" before)
    string(REPLACE "${old}" "" stripped "${text}")
    string(LENGTH "${stripped}" after)
    string(LENGTH "${old}" len)
    math(EXPR found "(${before} - ${after}) / ${len}")
    if(NOT found EQUAL count)
      message(FATAL_ERROR "aacd: FAAD2 ${version}: ${file} holds ${found} of '${old}', expected ${count}; "
        "the corrections are written for 2.10.1")
    endif()
    string(REPLACE "${old}" "${new}" text "${text}")
    # Rewritten only when it changes, so that configuring again rebuilds nothing.
    file(WRITE ${out}/tmp/${file} "${text}")
    configure_file(${out}/tmp/${file} ${out}/libfaad/${file} COPYONLY)
  endfunction()
  replace_exactly(sbr_hfgen.c 1
    "sbr->noPatches = min(sbr->noPatches, 5);"
    "sbr->noPatches = min(sbr->noPatches, 6);")
  replace_exactly(sbr_hfadj.c 5
    "if ((S_index_mapped == 0) && (l != sbr->l_A[ch]))"
    "if ((S_index_mapped == 0) && (l != sbr->l_A[ch]) && (l != sbr->prevEnvIsShort[ch]))")

  # What Debian's configure finds on glibc, and its version string.
  file(WRITE ${out}/tmp/config.h
    "#define HAVE_STDINT_H 1\n#define HAVE_INTTYPES_H 1\n#define HAVE_FLOAT_H 1\n"
    "#define HAVE_STRING_H 1\n#define HAVE_STRINGS_H 1\n#define HAVE_STDLIB_H 1\n"
    "#define HAVE_MEMORY_H 1\n#define HAVE_UNISTD_H 1\n#define HAVE_SYS_TIME_H 1\n"
    "#define HAVE_ERRNO_H 1\n#define HAVE_SYS_STAT_H 1\n#define HAVE_SYS_TYPES_H 1\n"
    "#define HAVE_LIMITS_H 1\n#define HAVE_STRCHR 1\n#define HAVE_MEMCPY 1\n"
    "#define HAVE_STRSEP 1\n#define HAVE_GETPWUID 1\n#define STDC_HEADERS 1\n"
    "#define HAVE_LRINTF 1\n#define PACKAGE_VERSION \"${upstream}\"\n")
  configure_file(${out}/tmp/config.h ${out}/config.h COPYONLY)

  set(objs)
  foreach(f ${sources})
    if(f MATCHES "\\.c$")
      list(APPEND objs ${out}/libfaad/${f})
    endif()
  endforeach()
  add_library(aacd_faad_fixed STATIC ${objs})
  target_include_directories(aacd_faad_fixed PUBLIC ${out}/include PRIVATE ${out} ${out}/libfaad)
  target_compile_definitions(aacd_faad_fixed PRIVATE HAVE_CONFIG_H)
  # Debian's flags for the library (with its hardening, which also makes the
  # console calls the checked ones that the core's private copy renames),
  # none of the project's warnings, and no sanitizer or fuzzing
  # instrumentation: third-party code, used as Debian ships it.
  target_compile_options(aacd_faad_fixed PRIVATE
    -w -O2 -UNDEBUG -fvisibility=hidden -fstack-protector-strong -U_FORTIFY_SOURCE -D_FORTIFY_SOURCE=2
    -fno-sanitize=all)
  set_target_properties(aacd_faad_fixed PROPERTIES POSITION_INDEPENDENT_CODE ON C_VISIBILITY_PRESET hidden)
  set(AACD_FAAD_FIXED_INCLUDE_DIR ${out}/include PARENT_SCOPE)
endfunction()
