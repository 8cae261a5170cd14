// SPDX-License-Identifier: LGPL-2.1-or-later
/* Where the element looks for libaacd_wrap.so; the loading itself is the
 * shared host-side loader's. */
#define _GNU_SOURCE
#include "aacd_gst_lib.h"

#include <dlfcn.h>
#include <string.h>

#define AACD_LIB_NAME "libaacd_wrap.so"

#ifndef AACD_GST_INSTALL_LIBDIR
#define AACD_GST_INSTALL_LIBDIR "/usr/local/lib"
#endif

gchar **
aacd_gst_lib_default_candidates (void)
{
  GPtrArray *list = g_ptr_array_new ();
  Dl_info info;

  if (dladdr ((void *) aacd_gst_lib_default_candidates, &info) && info.dli_fname
      && info.dli_fname[0] != '\0') {
    /* A plugin path given relative (GST_PLUGIN_PATH=build/gst) is relative
     * to the working directory the plugin was loaded from. */
    gchar *file = g_canonicalize_filename (info.dli_fname, NULL);
    gchar *dir = g_path_get_dirname (file);
    gchar *parent = g_path_get_dirname (dir);
    g_ptr_array_add (list, g_build_filename (dir, AACD_LIB_NAME, NULL));
    g_ptr_array_add (list, g_build_filename (parent, AACD_LIB_NAME, NULL));
    g_free (parent);
    g_free (dir);
    g_free (file);
  }
  g_ptr_array_add (list, g_build_filename (AACD_GST_INSTALL_LIBDIR, AACD_LIB_NAME, NULL));
  /* A bare name: the loader searches LD_LIBRARY_PATH, its cache and the
   * system directories. */
  g_ptr_array_add (list, g_strdup (AACD_LIB_NAME));
  g_ptr_array_add (list, NULL);
  return (gchar **) g_ptr_array_free (list, FALSE);
}

gboolean
aacd_gst_lib_open (AacdGstLib * lib, const gchar * path, GError ** error)
{
  char reasons[4096];
  gboolean ok;

  if (path != NULL && *path != '\0') {
    ok = aacd_host_library_open (lib, path, reasons, sizeof reasons);
  } else {
    gchar **candidates = aacd_gst_lib_default_candidates ();
    ok = aacd_host_library_open_first (lib, (const char *const *) candidates,
        g_strv_length (candidates), reasons, sizeof reasons);
    g_strfreev (candidates);
  }
  if (!ok) {
    /* One candidate per line, each with its reason. */
    gchar **lines = g_strsplit (reasons, "\n", -1);
    gchar *indented = g_strjoinv ("\n  ", lines);
    g_strfreev (lines);
    g_set_error (error, G_FILE_ERROR, G_FILE_ERROR_NOENT,
        "could not load the AAC decoder library:\n  %s", indented);
    g_free (indented);
  }
  return ok;
}

void
aacd_gst_lib_close (AacdGstLib * lib)
{
  aacd_host_library_close (lib);
}
