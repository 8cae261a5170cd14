// SPDX-License-Identifier: LGPL-2.1-or-later
/*
 * aacd_gst_lib.h - loading libaacd_wrap.so at run time for the element.
 *
 * The element never links against the library: it loads it through the
 * shared host-side loader (aacd_host_loop.h), which takes all eight
 * operations from UniACodecQueryInterface as any host does. Each element
 * keeps its own record (dlopen counts references, so several elements
 * share one mapping). This module only adds where the element looks for
 * the library and GLib's error reporting.
 */
#ifndef AACD_GST_LIB_H
#define AACD_GST_LIB_H

#include <glib.h>

#include "aacd_host_loop.h"

G_BEGIN_DECLS

/* The loaded library: lib.ops holds the operations, lib.path the file. */
typedef AacdHostLibrary AacdGstLib;

/* Loads the library at path, or, when path is NULL or empty, the first of
 * aacd_gst_lib_default_candidates (). A core (lib_aac_dec_arm_elinux.so.3)
 * in the same directory as the library is loaded first, so the library
 * finds it there. Returns FALSE with *error set (naming every candidate and
 * why it failed) when none loads or the library does not hand out every
 * operation; lib is then left empty. */
gboolean aacd_gst_lib_open (AacdGstLib * lib, const gchar * path, GError ** error);

/* Releases what aacd_gst_lib_open obtained; safe on an empty record. */
void aacd_gst_lib_close (AacdGstLib * lib);

/* The candidates tried when no path is given, in order: libaacd_wrap.so
 * beside the plugin file, one directory above it (the install tree keeps
 * plugins in lib/gstreamer-1.0/, the build tree in build/gst/), the install
 * prefix's lib/, and the bare name for the dynamic loader's own search
 * path. NULL-terminated; free with g_strfreev. */
gchar **aacd_gst_lib_default_candidates (void);

G_END_DECLS

#endif /* AACD_GST_LIB_H */
