// SPDX-License-Identifier: GPL-2.0-or-later
/* Built against an installed copy of the library with the flags from
 * `pkg-config --cflags --libs aacd`: both installed headers compile in C,
 * the version macros are the version the package announces (passed in as
 * AACD_EXPECTED_VERSION, "MAJOR.MINOR" or "MAJOR.MINOR.PATCH"), and the
 * wrapper links by name and answers through its entry points. */
#include <stdio.h>
#include <string.h>

#include "aacd_core.h"
#include "aacd_host.h"

#ifndef AACD_EXPECTED_VERSION
#error "build with -DAACD_EXPECTED_VERSION=\"<the package's version>\""
#endif

/* The macros as the package writes its version: the patch number only when
 * the package's version has one. */
static int version_matches(const char *expected)
{
    char text[64];
    snprintf(text, sizeof text, "%d.%d.%d", AACD_VERSION_MAJOR, AACD_VERSION_MINOR, AACD_VERSION_PATCH);
    if (strcmp(text, expected) == 0)
        return 1;
    snprintf(text, sizeof text, "%d.%d", AACD_VERSION_MAJOR, AACD_VERSION_MINOR);
    return AACD_VERSION_PATCH == 0 && strcmp(text, expected) == 0;
}

int main(void)
{
    if (!version_matches(AACD_EXPECTED_VERSION)) {
        fprintf(stderr, "link_check: the headers say %d.%d.%d, the package %s\n", AACD_VERSION_MAJOR,
                AACD_VERSION_MINOR, AACD_VERSION_PATCH, AACD_EXPECTED_VERSION);
        return 1;
    }
    void *fn = NULL;
    if (UniACodecQueryInterface(IFACE_VERSION_INFO, &fn) != STATUS_OK || fn != (void *)AACDecVersionInfo) {
        fprintf(stderr, "link_check: the version operation was not handed out\n");
        return 1;
    }
    const char *version = ((AACDecVersionInfoFn)fn)();
    if (!version || strlen(version) != 50) {
        fprintf(stderr, "link_check: bad version text\n");
        return 1;
    }
    printf("link check passed: %s (CoreConfig %zu bytes)\n", version, sizeof(CoreConfig));
    return 0;
}
