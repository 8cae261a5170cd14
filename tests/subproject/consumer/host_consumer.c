// SPDX-License-Identifier: GPL-2.0-or-later
/* A host built on the host side (aacd::host): loads the wrapper named on
 * the command line through the library loader and asks it for its
 * version, naming the status of a call as hosts do in messages. */
#include <stdio.h>
#include <string.h>

#include "aacd_host_loop.h"

int main(int argc, char **argv)
{
    if (argc != 2) {
        fprintf(stderr, "usage: host_consumer LIBRARY\n");
        return 2;
    }
    AacdHostLibrary lib;
    memset(&lib, 0, sizeof lib);
    char error[512];
    if (!aacd_host_library_open(&lib, argv[1], error, sizeof error)) {
        fprintf(stderr, "host_consumer: %s\n", error);
        return 1;
    }
    const char *version = lib.ops.version();
    const int ok = version != NULL && strcmp(aacd_host_status_name(STATUS_OK), "STATUS_OK") == 0;
    printf("host consumer: %s\n", version != NULL ? version : "(no version)");
    aacd_host_library_close(&lib);
    return ok ? 0 : 1;
}
