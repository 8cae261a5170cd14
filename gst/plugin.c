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

GST_PLUGIN_DEFINE (GST_VERSION_MAJOR, GST_VERSION_MINOR, aacd,
    "AAC decoding through the aacd wrapper library", plugin_init, AACD_GST_VERSION,
    GST_LICENSE_UNKNOWN, "aacd", "https://example.invalid/aacd")
