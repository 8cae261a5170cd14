/* SPDX-License-Identifier: LGPL-2.1-or-later */
/* The aacd GStreamer plugin: one element, aacddec. */
#include <gst/gst.h>

#include "gstaacddec.h"

#ifndef PACKAGE
#define PACKAGE "aacd"
#endif

static gboolean
plugin_init (GstPlugin * plugin)
{
  return GST_ELEMENT_REGISTER (aacddec, plugin);
}

/* The library and the element are LGPL-2.1-or-later, which GStreamer names
 * "LGPL". The project publishes no web address, so the origin is its name
 * alone. */
GST_PLUGIN_DEFINE (GST_VERSION_MAJOR, GST_VERSION_MINOR, aacd,
    "AAC LC and HE-AAC decoding through the aacd wrapper library", plugin_init,
    AACD_GST_VERSION, "LGPL", "aacd", "aacd")
