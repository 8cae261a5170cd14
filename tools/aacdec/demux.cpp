// SPDX-License-Identifier: GPL-2.0-or-later
#include "demux.h"

#include <dlfcn.h>
#include <unistd.h>

#include <climits>
#include <cstring>

#include "demux_module.h"
#include "library.h"

namespace {

// Bridges aacdec's open input to a demuxer that lives in a separately loaded shared object.
// Opening finds the module on disk, checks its function table, and hands it two callbacks that
// read and seek the caller's input. The module's handle is then kept behind the container's opaque
// pointer, which reading and closing go back through. So a successful open must come first, and
// closing ends the use of that handle and of the packet bytes it lent out.
std::vector<std::string> module_candidates()
{
    std::vector<std::string> c;
    const std::string dir = program_dir();
    if (!dir.empty()) {
        c.push_back(dir + "/" AACDEC_DEMUX_MODULE);
        c.push_back(dir + "/" AACDEC_LIB_FROM_BIN "/aacdec/" AACDEC_DEMUX_MODULE);
    }
    if (running_in_build_tree())
        c.push_back(std::string(AACDEC_BUILD_DEMUXDIR) + "/" AACDEC_DEMUX_MODULE);
    c.push_back(std::string(AACDEC_INSTALL_LIBDIR) + "/aacdec/" AACDEC_DEMUX_MODULE);
    return c;
}

// Loads the module (once loaded, the process keeps it: its packets and
// libavformat's state may outlive a container's close).
const DemuxApi *load_module(std::string *err)
{
    const std::string path = container_module_path();
    if (path.empty()) {
        *err = "container support is not installed (" AACDEC_DEMUX_MODULE " not found beside aacdec)";
        return nullptr;
    }
    // RTLD_NOW makes an unresolved symbol fail here, with a message, rather than in the middle of
    // a decode; RTLD_LOCAL keeps the module's symbols from resolving those of libraries loaded
    // later.
    void *h = dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
    if (h == nullptr) {
        const char *e = dlerror();
        *err = "container support cannot be loaded: " + std::string(e ? e : path);
        return nullptr;
    }
    auto entry = reinterpret_cast<DemuxEntryFn>(dlsym(h, AACDEC_DEMUX_ENTRY));
    const DemuxApi *api = entry ? entry() : nullptr;
    // The version is compared before any other entry of the table is used, and the table lies
    // inside the module, so nothing may touch it after dlclose.
    if (api == nullptr || api->abi != AACDEC_DEMUX_ABI) {
        dlclose(h);
        *err = path + ": not a container module of this aacdec";
        return nullptr;
    }
    return api;
}

// Zero means end of input to the module and a negative value becomes its I/O error; the text in
// err goes no further than this call.
int32_t io_read(void *opaque, uint8_t *buf, int32_t size)
{
    std::string err;
    // What the input has now: a live pipe is not made to fill the whole buffer first.
    long n = input_read_some(static_cast<InputFile *>(opaque), buf, size > 0 ? static_cast<size_t>(size) : 0, &err);
    return n < 0 ? -1 : static_cast<int32_t>(n);
}

int32_t io_seek(void *opaque, int64_t pos)
{
    return pos >= 0 && input_seek(static_cast<InputFile *>(opaque), static_cast<uint64_t>(pos)) ? 0 : -1;
}

struct Open {
    const DemuxApi *api;
    void *demuxer;
    bool seekable;
};

} // namespace

std::string container_module_path()
{
    // The first readable candidate wins, even if loading it then fails: later ones are not tried.
    for (const std::string &p : module_candidates())
        if (access(p.c_str(), R_OK) == 0)
            return p;
    return std::string();
}

std::string container_backend()
{
    const std::string p = container_module_path();
    if (p.empty())
        return "not installed (" AACDEC_DEMUX_MODULE " not found)";
    return AACDEC_DEMUX_MODULE " (" + p + "), loaded for containers";
}

bool container_open(InputFile *in, int track, bool all_packets, Container *c, std::string *err)
{
    const DemuxApi *api = load_module(err);
    if (api == nullptr)
        return false;
    // The module copies this struct while opening, so it may live on the stack; the input that
    // opaque points to may not go away.
    DemuxIo io;
    memset(&io, 0, sizeof io);
    io.opaque = in;
    io.read = io_read;
    io.seek = io_seek;
    // With -1 the module answers libavformat's size query as unknown, and with seekable at 0 it
    // registers no seek callback.
    io.size = in->regular ? static_cast<int64_t>(in->size) : -1;
    io.seekable = in->regular ? 1 : 0;
    io.flags = all_packets ? DEMUX_OPEN_ALL_PACKETS : 0;
    DemuxTrack t;
    char msg[512] = {0};
    void *d = api->open(&io, track, &t, msg, sizeof msg);
    if (d == nullptr) {
        *err = in->name + ": " + msg;
        return false;
    }
    Open *o = new Open{api, d, in->regular};
    c->priv = o;
    c->format_name = t.format_name;
    c->stream_index = t.stream_index;
    c->sample_rate = t.sample_rate;
    c->channels = t.channels;
    c->asc.assign(t.asc, t.asc + t.asc_size);
    c->start = t.start;
    c->end = t.end;
    c->duration = t.duration;
    c->bit_rate = t.bit_rate;
    c->window = t.window;
    c->adts = t.adts != 0;
    return true;
}

int container_next(Container *c, Packet *p, std::string *err)
{
    Open *o = static_cast<Open *>(c->priv);
    DemuxPacket dp;
    char msg[512] = {0};
    int32_t r = o->api->next(o->demuxer, &dp, msg, sizeof msg);
    if (r < 0) {
        *err = msg;
        // An .mp4 whose index (moov) follows its media: the index was
        // found by reading past the media, which a pipe cannot go back to.
        if (c->packets == 0 && !o->seekable)
            *err += " (a pipe cannot go back to the media before the container's index; give the file itself)";
        return -1;
    }
    if (r == 0)
        return 0;
    ++c->packets;
    p->data = dp.data;
    p->size = dp.size;
    p->pos = dp.pos;
    // Without a known position, pos is the module's running estimate: after a packet at 2048
    // lasting 1024 samples it gives 3072.
    p->pos_known = (dp.flags & DEMUX_PACKET_POS_KNOWN) != 0;
    p->duration = dp.duration;
    p->skip = dp.skip;
    p->discard = (dp.flags & DEMUX_PACKET_DISCARD) != 0;
    p->byte = dp.byte;
    p->skip_end = dp.skip_end;
    return 1;
}

void container_close(Container *c)
{
    Open *o = static_cast<Open *>(c->priv);
    // A container that never opened, or is already closed, has a null priv and passes through here
    // unharmed.
    if (o != nullptr) {
        o->api->close(o->demuxer);
        delete o;
    }
    c->priv = nullptr;
}
