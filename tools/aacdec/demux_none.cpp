// Container support left out of this build (no libavformat).
#include "demux.h"

// Answers the container calls in a build without libavformat: support is reported as absent,
// opening and fetching packets fail with a message in err, and closing does nothing.
bool container_supported()
{
    return false;
}

const char *container_backend()
{
    return "none (built without libavformat)";
}

bool container_open(const std::string &, int, Container *, std::string *err)
{
    *err = "this aacdec was built without libavformat: containers (.m4a, .mp4, .mkv) cannot be read";
    return false;
}

int container_next(Container *, Packet *, std::string *err)
{
    *err = "no container support";
    return -1;
}

void container_close(Container *)
{
}
