// SPDX-License-Identifier: GPL-2.0-or-later
// Many instances on several threads at once: each thread decodes several
// different streams on instances of its own, all alive together, while the
// other threads do the same. Every instance must give exactly the PCM of
// its own stream, as a lone instance does, and return all its memory.
// Built with ThreadSanitizer (scripts/ci/10-sanitizers.sh) this also shows
// that instances share nothing writable.
#include <string>
#include <thread>
#include <vector>

#include "wrap_test.h"
#include "host_loop.h"

namespace {

using hostloop::Stream;

struct ThreadResult {
    std::vector<std::vector<build::Bytes>> frames;  // per stream
    std::vector<bool> ended;
    bool created = true;
    size_t leaked = 0;
    int bad_frees = 0;
};

// The test core and the host memory keep their state per thread, so each
// thread scripts its own core and counts its own blocks.
void decode_all(const std::vector<Stream> *streams, size_t first, ThreadResult *out)
{
    testcore::reset();
    hostmem::reset();
    testcore::script().decode = hostloop::payload_core;
    const size_t n = streams->size();
    std::vector<DecoderInstance *> insts;
    for (size_t k = 0; k < n; ++k) {
        DecoderInstance *inst = AACDecCreate(hostmem::ops());
        out->created = out->created && inst != nullptr;
        if (inst == nullptr)
            return;
        insts.push_back(inst);
    }
    out->frames.resize(n);
    out->ended.resize(n);
    // Streams in a different order on every thread; all instances stay
    // alive until the thread has decoded every stream.
    for (size_t j = 0; j < n; ++j) {
        const size_t k = (first + j) % n;
        const Stream &s = (*streams)[k];
        hostloop::set_stream_params(insts[k], s);
        const hostloop::Run r = hostloop::run_stream(insts[k], s, 700 + 97 * k, k % 2 == 0);
        out->frames[k] = r.frames;
        out->ended[k] = r.ended;
    }
    for (DecoderInstance *inst : insts)
        AACDecDelete(inst);
    out->leaked = hostmem::live_blocks();
    out->bad_frees = hostmem::bad_frees();
}

TEST(Threads, InstancesOnManyThreadsDecodeTheirOwnStreams)
{
    std::vector<Stream> streams;
    for (uint32_t k = 0; k < 6; ++k)
        streams.push_back(hostloop::make_stream(k % 3 == 0 ? "adts" : k % 3 == 1 ? "adif" : "raw",
                                                20, 100 + k));
    const size_t kThreads = 8;
    std::vector<ThreadResult> results(kThreads);
    std::vector<std::thread> threads;
    for (size_t t = 0; t < kThreads; ++t)
        threads.emplace_back(decode_all, &streams, t, &results[t]);
    for (std::thread &t : threads)
        t.join();

    for (size_t t = 0; t < kThreads; ++t) {
        const ThreadResult &r = results[t];
        ASSERT_TRUE(r.created) << "thread " << t;
        EXPECT_EQ(r.leaked, 0u) << "thread " << t;
        EXPECT_EQ(r.bad_frees, 0) << "thread " << t;
        for (size_t k = 0; k < streams.size(); ++k) {
            const std::string what = "thread " + std::to_string(t) + ", " + streams[k].name +
                                     " stream " + std::to_string(k);
            EXPECT_TRUE(r.ended[k]) << what;
            ASSERT_EQ(r.frames[k].size(), streams[k].payloads.size()) << what;
            for (size_t f = 0; f < r.frames[k].size(); ++f)
                EXPECT_EQ(r.frames[k][f], hostloop::frame_pcm(streams[k].payloads[f]))
                    << what << ", frame " << f;
        }
    }
}

}  // namespace
