/*
 * aacd_gst_lib.h - loading libaacd_wrap.so at run time for the element.
 *
 * The element never links against the library: it dlopens it and takes all
 * eight operations from UniACodecQueryInterface, as any host does. A loaded
 * library is one AacdGstLib record; each element keeps its own (dlopen
 * counts references, so several elements share one mapping).
 */
#ifndef AACD_GST_LIB_H
#define AACD_GST_LIB_H

#include <glib.h>

#include "aacd_host.h"

G_BEGIN_DECLS

typedef struct AacdGstLib {
  void *handle;                 /* from dlopen */
  void *core_handle;            /* the core found beside the library, or NULL */
  gchar *path;                  /* the file that was loaded */
  AACDecVersionInfoFn version;
  AACDecCreateFn create;
  AACDecDeleteFn destroy;
  AACDecResetFn reset;
  AACDecSetParaFn set_para;
  AACDecGetParaFn get_para;
  AACDecFrameDecodeFn decode;
  AACDecLastErrFn last_error;
} AacdGstLib;

/* Loads the library at path, or, when path is NULL, the first of:
 * libaacd_wrap.so beside the plugin file, one directory above it (the
 * install tree keeps plugins in lib/gstreamer-1.0/, the build tree in
 * build/gst/), the install prefix's lib/, and finally the dynamic loader's
 * own search path. A core (lib_aac_dec_arm_elinux.so.3) in the same
 * directory as the library is loaded first, so the library finds it there.
 * Returns FALSE with *error set when no candidate loads or
 * the library does not hand out every operation; lib is then left empty. */
gboolean aacd_gst_lib_open (AacdGstLib * lib, const gchar * path, GError ** error);

/* Releases what aacd_gst_lib_open obtained; safe on an empty record. */
void aacd_gst_lib_close (AacdGstLib * lib);

/* The candidates tried when no path is given, in order (NULL-terminated,
 * free with g_strfreev). */
gchar **aacd_gst_lib_default_candidates (void);

G_END_DECLS

#endif /* AACD_GST_LIB_H */
