/* Run-time loading of libaacd_wrap.so and the operation table. */
#define _GNU_SOURCE
#include "aacd_gst_lib.h"

#include <dlfcn.h>
#include <string.h>

#define AACD_LIB_NAME "libaacd_wrap.so"
#define AACD_CORE_NAME "lib_aac_dec_arm_elinux.so.3"

#ifndef AACD_GST_INSTALL_LIBDIR
#define AACD_GST_INSTALL_LIBDIR "/usr/local/lib"
#endif

gchar **
aacd_gst_lib_default_candidates (void)
{
  GPtrArray *list = g_ptr_array_new ();
  Dl_info info;

  if (dladdr ((void *) aacd_gst_lib_default_candidates, &info) && info.dli_fname
      && g_path_is_absolute (info.dli_fname)) {
    gchar *dir = g_path_get_dirname (info.dli_fname);
    gchar *parent = g_path_get_dirname (dir);
    g_ptr_array_add (list, g_build_filename (dir, AACD_LIB_NAME, NULL));
    g_ptr_array_add (list, g_build_filename (parent, AACD_LIB_NAME, NULL));
    g_free (parent);
    g_free (dir);
  }
  g_ptr_array_add (list, g_build_filename (AACD_GST_INSTALL_LIBDIR, AACD_LIB_NAME, NULL));
  /* A bare name: the loader searches LD_LIBRARY_PATH, its cache and the
   * system directories. */
  g_ptr_array_add (list, g_strdup (AACD_LIB_NAME));
  g_ptr_array_add (list, NULL);
  return (gchar **) g_ptr_array_free (list, FALSE);
}

static gboolean
take_operations (AacdGstLib * lib, GError ** error)
{
  StatusCode (*query) (uint32_t, void **);
  static const struct
  {
    uint32_t id;
    const char *name;
    size_t slot;
  } ops[] = {
    {IFACE_VERSION_INFO, "version info", G_STRUCT_OFFSET (AacdGstLib, version)},
    {IFACE_CREATE, "create", G_STRUCT_OFFSET (AacdGstLib, create)},
    {IFACE_DELETE, "delete", G_STRUCT_OFFSET (AacdGstLib, destroy)},
    {IFACE_RESET, "reset", G_STRUCT_OFFSET (AacdGstLib, reset)},
    {IFACE_SET_PARAMETER, "set parameter", G_STRUCT_OFFSET (AacdGstLib, set_para)},
    {IFACE_GET_PARAMETER, "get parameter", G_STRUCT_OFFSET (AacdGstLib, get_para)},
    {IFACE_DECODE_FRAME, "decode frame", G_STRUCT_OFFSET (AacdGstLib, decode)},
    {IFACE_LAST_ERROR, "last error", G_STRUCT_OFFSET (AacdGstLib, last_error)},
  };
  size_t i;

  *(void **) (&query) = dlsym (lib->handle, "UniACodecQueryInterface");
  if (query == NULL) {
    g_set_error (error, G_FILE_ERROR, G_FILE_ERROR_FAILED,
        "%s has no UniACodecQueryInterface", lib->path);
    return FALSE;
  }
  for (i = 0; i < G_N_ELEMENTS (ops); i++) {
    void *fn = NULL;
    StatusCode st = query (ops[i].id, &fn);
    if (st != STATUS_OK || fn == NULL) {
      g_set_error (error, G_FILE_ERROR, G_FILE_ERROR_FAILED,
          "%s hands out no %s operation (interface id 0x%x, status %d)",
          lib->path, ops[i].name, ops[i].id, (int) st);
      return FALSE;
    }
    memcpy ((char *) lib + ops[i].slot, &fn, sizeof fn);
  }
  return TRUE;
}

static gboolean
open_one (AacdGstLib * lib, const gchar * path, GString * reasons)
{
  GError *err = NULL;

  /* The core the library needs may sit beside it in a directory the loader
   * does not search (an install prefix outside ld.so.conf): loaded first,
   * it satisfies the library's dependency by its soname. */
  if (g_path_is_absolute (path)) {
    gchar *dir = g_path_get_dirname (path);
    gchar *core = g_build_filename (dir, AACD_CORE_NAME, NULL);
    if (g_file_test (core, G_FILE_TEST_EXISTS))
      lib->core_handle = dlopen (core, RTLD_NOW | RTLD_LOCAL);
    g_free (core);
    g_free (dir);
  }
  lib->handle = dlopen (path, RTLD_NOW | RTLD_LOCAL);
  if (lib->handle == NULL) {
    const char *why = dlerror ();
    g_string_append_printf (reasons, "\n  %s: %s", path, why ? why : "not loadable");
    aacd_gst_lib_close (lib);
    return FALSE;
  }
  lib->path = g_strdup (path);
  if (!take_operations (lib, &err)) {
    g_string_append_printf (reasons, "\n  %s", err->message);
    g_error_free (err);
    aacd_gst_lib_close (lib);
    return FALSE;
  }
  return TRUE;
}

gboolean
aacd_gst_lib_open (AacdGstLib * lib, const gchar * path, GError ** error)
{
  GString *reasons = g_string_new (NULL);
  gboolean ok = FALSE;

  memset (lib, 0, sizeof *lib);
  if (path != NULL && *path != '\0') {
    ok = open_one (lib, path, reasons);
  } else {
    gchar **candidates = aacd_gst_lib_default_candidates ();
    gchar **c;
    for (c = candidates; *c != NULL && !ok; c++) {
      /* Absolute candidates that do not exist are passed over quietly. */
      if (g_path_is_absolute (*c) && !g_file_test (*c, G_FILE_TEST_EXISTS))
        continue;
      ok = open_one (lib, *c, reasons);
    }
    g_strfreev (candidates);
  }
  if (!ok)
    g_set_error (error, G_FILE_ERROR, G_FILE_ERROR_NOENT,
        "could not load the AAC decoder library%s", reasons->str);
  g_string_free (reasons, TRUE);
  return ok;
}

void
aacd_gst_lib_close (AacdGstLib * lib)
{
  if (lib->handle != NULL)
    dlclose (lib->handle);
  if (lib->core_handle != NULL)
    dlclose (lib->core_handle);
  g_free (lib->path);
  memset (lib, 0, sizeof *lib);
}
