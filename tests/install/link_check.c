// SPDX-License-Identifier: GPL-2.0-or-later
/* Built against an installed copy of the library with the flags from
 * `pkg-config --cflags --libs aacd`: both installed headers compile in C,
 * and the wrapper links by name and answers through its entry points. */
#include <stdio.h>
#include <string.h>

#include "aacd_core.h"
#include "aacd_host.h"

int main(void)
{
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
