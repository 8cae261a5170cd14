// SPDX-License-Identifier: LGPL-2.1-or-later
// 32-bit core samples to 16-bit host PCM, in place, with an optional
// reordering of each group into the host's layout.
#include "pcm_pack.h"

#include <string.h>

#if defined(__aarch64__)
#include <arm_neon.h>
#elif defined(__x86_64__)
#include <immintrin.h>
#endif

// The reordering picks a sample's low half as its first two bytes.
#if defined(__BYTE_ORDER__) && __BYTE_ORDER__ != __ORDER_LITTLE_ENDIAN__
#error "PCM packing assumes a little-endian machine"
#endif

static inline int16_t low_16(int32_t v)
{
    // The low 16 bits as a signed value: values outside the range wrap.
    return static_cast<int16_t>(static_cast<uint16_t>(static_cast<uint32_t>(v)));
}

// One sample at a time: the tails the vector loops leave.
static void pack_scalar(const unsigned char *in, unsigned char *out, uint32_t count)
{
    for (uint32_t i = 0; i < count; ++i) {
        int32_t v;
        memcpy(&v, in + 4 * static_cast<size_t>(i), sizeof v);
        const int16_t s = low_16(v);
        memcpy(out + 2 * static_cast<size_t>(i), &s, sizeof s);
    }
}

// The in-order loops convert 64 samples per step, then 16 per step: each
// step reads its input before it writes its output, which takes half as
// many bytes, so in place it never reaches input that is still to be read.
// Long steps keep the loop's own counting to a small share. They return the
// samples converted.
#if defined(__aarch64__)
// LD2 of 16-bit lanes splits eight samples into their low halves and their
// high halves as it loads; STP stores two registers of low halves. Per 64
// samples: eight loads, four stores, the compare and the branch (14
// instructions, pointers post-incremented; in assembly because GCC 12 adds
// an address computation per load to the same intrinsics).
static uint32_t pack_vector(const unsigned char *in, unsigned char *out, uint32_t total)
{
    const int16_t *src = reinterpret_cast<const int16_t *>(in);
    int16_t *dst = reinterpret_cast<int16_t *>(out);
    const int16_t *const end64 = src + 128 * static_cast<size_t>(total / 64);
    if (src != end64)
        asm volatile(
            "1:\n\t"
            "ld2 {v16.8h, v17.8h}, [%[src]], #32\n\t"
            "ld2 {v18.8h, v19.8h}, [%[src]], #32\n\t"
            "ld2 {v20.8h, v21.8h}, [%[src]], #32\n\t"
            "ld2 {v22.8h, v23.8h}, [%[src]], #32\n\t"
            "ld2 {v24.8h, v25.8h}, [%[src]], #32\n\t"
            "ld2 {v26.8h, v27.8h}, [%[src]], #32\n\t"
            "ld2 {v28.8h, v29.8h}, [%[src]], #32\n\t"
            "ld2 {v30.8h, v31.8h}, [%[src]], #32\n\t"
            "stp q16, q18, [%[dst]], #32\n\t"
            "stp q20, q22, [%[dst]], #32\n\t"
            "stp q24, q26, [%[dst]], #32\n\t"
            "stp q28, q30, [%[dst]], #32\n\t"
            "cmp %[src], %[end]\n\t"
            "b.ne 1b"
            : [src] "+r"(src), [dst] "+r"(dst)
            : [end] "r"(end64)
            : "v16", "v17", "v18", "v19", "v20", "v21", "v22", "v23", "v24", "v25", "v26", "v27", "v28", "v29",
              "v30", "v31", "cc", "memory");
    const int16_t *const end16 = end64 + 32 * static_cast<size_t>(total % 64 / 16);
    while (src != end16) {
        vst1q_s16(dst, vld2q_s16(src).val[0]);
        vst1q_s16(dst + 8, vld2q_s16(src + 16).val[0]);
        src += 32;
        dst += 16;
    }
    return total & ~15u;
}
#elif defined(__x86_64__)
// PSHUFB gathers the low halves of four samples into eight bytes; two such
// halves make one 16-byte store. Needs SSSE3, checked at run time.
__attribute__((target("ssse3"))) static inline void pack16_ssse3(const unsigned char *in, unsigned char *out,
                                                                  __m128i low_halves)
{
    const __m128i a = _mm_shuffle_epi8(_mm_loadu_si128(reinterpret_cast<const __m128i *>(in)), low_halves);
    const __m128i b = _mm_shuffle_epi8(_mm_loadu_si128(reinterpret_cast<const __m128i *>(in + 16)), low_halves);
    const __m128i c = _mm_shuffle_epi8(_mm_loadu_si128(reinterpret_cast<const __m128i *>(in + 32)), low_halves);
    const __m128i d = _mm_shuffle_epi8(_mm_loadu_si128(reinterpret_cast<const __m128i *>(in + 48)), low_halves);
    _mm_storeu_si128(reinterpret_cast<__m128i *>(out), _mm_unpacklo_epi64(a, b));
    _mm_storeu_si128(reinterpret_cast<__m128i *>(out + 16), _mm_unpacklo_epi64(c, d));
}

__attribute__((target("ssse3"))) static uint32_t pack_vector_ssse3(const unsigned char *in, unsigned char *out,
                                                                    uint32_t total)
{
    const __m128i low_halves = _mm_setr_epi8(0, 1, 4, 5, 8, 9, 12, 13, -1, -1, -1, -1, -1, -1, -1, -1);
    const unsigned char *const end64 = in + 256 * static_cast<size_t>(total / 64);
    while (in != end64) {
        pack16_ssse3(in, out, low_halves);
        pack16_ssse3(in + 64, out + 32, low_halves);
        pack16_ssse3(in + 128, out + 64, low_halves);
        pack16_ssse3(in + 192, out + 96, low_halves);
        in += 256;
        out += 128;
    }
    const unsigned char *const end16 = end64 + 64 * static_cast<size_t>(total % 64 / 16);
    while (in != end16) {
        pack16_ssse3(in, out, low_halves);
        in += 64;
        out += 32;
    }
    return total & ~15u;
}

// SSE2: sign-extend each low half (shift left, arithmetic shift right) so
// that the saturating pack keeps it unchanged.
static uint32_t pack_vector_sse2(const unsigned char *in, unsigned char *out, uint32_t total)
{
    const uint32_t steps = total / 16;
    const unsigned char *const end = in + 64 * static_cast<size_t>(steps);
    while (in != end) {
        __m128i a = _mm_loadu_si128(reinterpret_cast<const __m128i *>(in));
        __m128i b = _mm_loadu_si128(reinterpret_cast<const __m128i *>(in + 16));
        __m128i c = _mm_loadu_si128(reinterpret_cast<const __m128i *>(in + 32));
        __m128i d = _mm_loadu_si128(reinterpret_cast<const __m128i *>(in + 48));
        a = _mm_srai_epi32(_mm_slli_epi32(a, 16), 16);
        b = _mm_srai_epi32(_mm_slli_epi32(b, 16), 16);
        c = _mm_srai_epi32(_mm_slli_epi32(c, 16), 16);
        d = _mm_srai_epi32(_mm_slli_epi32(d, 16), 16);
        _mm_storeu_si128(reinterpret_cast<__m128i *>(out), _mm_packs_epi32(a, b));
        _mm_storeu_si128(reinterpret_cast<__m128i *>(out + 16), _mm_packs_epi32(c, d));
        in += 64;
        out += 32;
    }
    return 16 * steps;
}

// AVX2: VPAND keeps each sample's low half (taking the samples straight
// from memory), VPACKUSDW packs two registers of them (values 0 to 65535,
// so unchanged: the same bits as the low halves) and VPERMQ puts the four
// quarters in order: 5 instructions per 16 samples, against 12 with SSSE3.
__attribute__((target("avx2"))) static inline void pack16_avx2(const unsigned char *in, unsigned char *out,
                                                                __m256i low_halves)
{
    const __m256i a = _mm256_and_si256(_mm256_loadu_si256(reinterpret_cast<const __m256i *>(in)), low_halves);
    const __m256i b = _mm256_and_si256(_mm256_loadu_si256(reinterpret_cast<const __m256i *>(in + 32)), low_halves);
    _mm256_storeu_si256(reinterpret_cast<__m256i *>(out), _mm256_permute4x64_epi64(_mm256_packus_epi32(a, b), 0xD8));
}

__attribute__((target("avx2"))) static uint32_t pack_vector_avx2(const unsigned char *in, unsigned char *out,
                                                                  uint32_t total)
{
    const __m256i low_halves = _mm256_set1_epi32(0xFFFF);
    const unsigned char *const end64 = in + 256 * static_cast<size_t>(total / 64);
    while (in != end64) {
        pack16_avx2(in, out, low_halves);
        pack16_avx2(in + 64, out + 32, low_halves);
        pack16_avx2(in + 128, out + 64, low_halves);
        pack16_avx2(in + 192, out + 96, low_halves);
        in += 256;
        out += 128;
    }
    const unsigned char *const end16 = end64 + 64 * static_cast<size_t>(total % 64 / 16);
    while (in != end16) {
        pack16_avx2(in, out, low_halves);
        in += 64;
        out += 32;
    }
    return total & ~15u;
}

extern "C" uint32_t aacd_pcm_pack_avx2(const int32_t *source, int16_t *destination, uint32_t total)
{
    return pack_vector_avx2(reinterpret_cast<const unsigned char *>(source),
                            reinterpret_cast<unsigned char *>(destination), total);
}

extern "C" uint32_t aacd_pcm_pack_ssse3(const int32_t *source, int16_t *destination, uint32_t total)
{
    return pack_vector_ssse3(reinterpret_cast<const unsigned char *>(source),
                             reinterpret_cast<unsigned char *>(destination), total);
}

extern "C" uint32_t aacd_pcm_pack_sse2(const int32_t *source, int16_t *destination, uint32_t total)
{
    return pack_vector_sse2(reinterpret_cast<const unsigned char *>(source),
                            reinterpret_cast<unsigned char *>(destination), total);
}

static uint32_t pack_vector(const unsigned char *in, unsigned char *out, uint32_t total)
{
    if (__builtin_cpu_supports("avx2"))
        return pack_vector_avx2(in, out, total);
    if (__builtin_cpu_supports("ssse3"))
        return pack_vector_ssse3(in, out, total);
    return pack_vector_sse2(in, out, total);
}
#else
static uint32_t pack_vector(const unsigned char *, unsigned char *, uint32_t) { return 0; }
#endif

static void pack_in_order(const int32_t *source, int16_t *destination, uint32_t total)
{
    const unsigned char *in = reinterpret_cast<const unsigned char *>(source);
    unsigned char *out = reinterpret_cast<unsigned char *>(destination);
    const uint32_t done = pack_vector(in, out, total);
    pack_scalar(in + 4 * static_cast<size_t>(done), out + 2 * static_cast<size_t>(done), total - done);
}

// The first match wins; every position is looked up, also after a miss.
extern "C" int32_t aacd_pcm_position_map(const int32_t *layout, const int32_t *core_order, uint32_t channels,
                                    uint32_t *map)
{
    int32_t all_found = 1;
    for (uint32_t i = 0; i < channels; ++i) {
        bool found = false;
        for (uint32_t j = 0; j < channels && !found; ++j) {
            if (layout[i] == core_order[j]) {
                map[i] = j;
                found = true;
            }
        }
        if (!found)
            all_found = 0;
    }
    return all_found;
}

// Fully unrolled channel loops keep a group's words in registers.
#if defined(__clang__)
#define AACD_UNROLL _Pragma("clang loop unroll(full)")
#elif defined(__GNUC__)
#define AACD_UNROLL _Pragma("GCC unroll 8")
#else
#define AACD_UNROLL
#endif

// Groups first .. last - 1, one at a time. The whole group is read before
// any of it is written: in place, the first group's output overlaps its own
// input. The group is gathered in 64-bit words, four samples each, and
// stored from registers: narrow stores into a temporary that is then read
// back wide would stall on every group.
template <uint32_t N>
static void reorder_groups(const unsigned char *in, unsigned char *out, uint32_t first_group, uint32_t last_group,
                           const uint32_t *map)
{
    for (uint32_t g = first_group; g < last_group; ++g) {
        const size_t first = static_cast<size_t>(g) * N;
        uint64_t words[(N + 3) / 4] = {};
        AACD_UNROLL
        for (uint32_t j = 0; j < N; ++j) {
            int32_t v;
            memcpy(&v, in + 4 * (first + map[j]), sizeof v);
            words[j / 4] |= static_cast<uint64_t>(static_cast<uint16_t>(v)) << (16 * (j % 4));
        }
        memcpy(out + 2 * first, words, 2 * N);
    }
}

// Vector reordering in blocks of eight groups: 8N samples in, N output
// vectors of eight 16-bit samples out. Output vector v needs the input from
// the first group it touches (its window) to the end of the last one, at
// most 60 bytes, which a few 16-byte registers hold; a byte shuffle (TBL on
// AArch64, PSHUFB on x86 with SSSE3) picks the low halves of the mapped
// samples out of them. The shuffle masks depend only on the map and are
// built once per frame; each vector is loaded straight from memory, so no
// register is copied between groups.
//
// Block 0 is left to the caller: in place, its output overlaps its own input.
// From block 1 on, block b writes bytes 16Nb .. 16N(b+1) - 1, all below its own
// input (32Nb on), so every vector may be stored as soon as it is made.
#if defined(__aarch64__) || defined(__x86_64__)
#define AACD_BLOCK_REORDER 1

// Byte offset of output vector v's window in its block.
template <uint32_t N> constexpr uint32_t window_of(uint32_t v) { return 4 * N * (8 * v / N); }

// 16-byte registers that the widest window takes.
template <uint32_t N> constexpr uint32_t window_registers()
{
    uint32_t widest = 0;
    for (uint32_t v = 0; v < N; ++v) {
        const uint32_t end = 4 * N * ((8 * v + 7) / N + 1);
        if (end - window_of<N>(v) > widest)
            widest = end - window_of<N>(v);
    }
    return (widest + 15) / 16;
}

// Bytes past a block's start that its windows read.
template <uint32_t N> constexpr uint32_t block_reach()
{
    uint32_t reach = 0;
    for (uint32_t v = 0; v < N; ++v)
        if (window_of<N>(v) + 16 * window_registers<N>() > reach)
            reach = window_of<N>(v) + 16 * window_registers<N>();
    return reach;
}

// Blocks whose windows stay inside a frame of frame_samples groups, counting
// block 0 (done by the caller) as one even when it alone does not fit.
template <uint32_t N> static uint32_t block_count(uint32_t frame_samples)
{
    const size_t frame_bytes = static_cast<size_t>(4) * N * frame_samples;
    if (frame_bytes < 32 * N + block_reach<N>())
        return 1;
    return static_cast<uint32_t>((frame_bytes - block_reach<N>()) / (32 * N) + 1);
}

// Byte k of output vector v comes from byte base[v][k] + 4 * map[channel[v][k]]
// of its window: the part that depends on the map is one byte lookup.
template <uint32_t N> struct BlockTables {
    uint8_t base[N][16] = {};
    uint8_t channel[N][16] = {};
};

template <uint32_t N> constexpr BlockTables<N> make_block_tables()
{
    BlockTables<N> t;
    for (uint32_t v = 0; v < N; ++v)
        for (uint32_t k = 0; k < 16; ++k) {
            const uint32_t s = 8 * v + k / 2;
            t.base[v][k] = static_cast<uint8_t>(4 * (s / N) * N + k % 2 - window_of<N>(v));
            t.channel[v][k] = static_cast<uint8_t>(s % N);
        }
    return t;
}

// 4 * map[j] as bytes, for the lookup.
template <uint32_t N> static void map_offsets(const uint32_t *map, uint8_t *offsets)
{
    for (uint32_t j = 0; j < 16; ++j)
        offsets[j] = j < N ? static_cast<uint8_t>(4 * map[j]) : 0;
}

#if defined(__aarch64__)
template <uint32_t N>
static uint32_t reorder_blocks(const unsigned char *in, unsigned char *out, uint32_t frame_samples,
                               const uint32_t *map)
{
    constexpr uint32_t R = window_registers<N>();
    static_assert(R >= 2 && R <= 4, "a window takes two to four registers");
    static constexpr BlockTables<N> tables = make_block_tables<N>();
    uint8_t offsets[16];
    map_offsets<N>(map, offsets);
    const uint8x16_t channel_offsets = vld1q_u8(offsets);
    uint8x16_t mask[N];
    AACD_UNROLL
    for (uint32_t v = 0; v < N; ++v)
        mask[v] = vaddq_u8(vqtbl1q_u8(channel_offsets, vld1q_u8(tables.channel[v])), vld1q_u8(tables.base[v]));
    const uint32_t blocks = block_count<N>(frame_samples);
    const unsigned char *blk = in + 32 * N;
    const unsigned char *const end = in + static_cast<size_t>(32) * N * blocks;
    unsigned char *o = out + 16 * N;
    for (; blk < end; blk += 32 * N, o += 16 * N) {
        AACD_UNROLL
        for (uint32_t v = 0; v < N; ++v) {
            const unsigned char *w = blk + window_of<N>(v);
            uint8x16_t picked;
            if constexpr (R == 2)
                picked = vqtbl2q_u8(vld1q_u8_x2(w), mask[v]);
            else if constexpr (R == 3)
                picked = vqtbl3q_u8(vld1q_u8_x3(w), mask[v]);
            else
                picked = vqtbl4q_u8(vld1q_u8_x4(w), mask[v]);
            vst1q_u8(o + 16 * v, picked);
        }
    }
    return 8 * blocks;
}
#else
// x86: PSHUFB looks up one register, so each register of a window has its
// own mask, 0x80 (which PSHUFB turns into zero) where the byte lies in
// another register, and the lookups are ORed together. Loading a window
// afresh costs no more than copying registers would: PSHUFB overwrites its
// operand.
template <uint32_t N>
__attribute__((target("ssse3"))) static uint32_t reorder_blocks(const unsigned char *in, unsigned char *out,
                                                                 uint32_t frame_samples, const uint32_t *map)
{
    constexpr uint32_t R = window_registers<N>();
    static constexpr BlockTables<N> tables = make_block_tables<N>();
    uint8_t offsets[16];
    map_offsets<N>(map, offsets);
    const __m128i channel_offsets = _mm_loadu_si128(reinterpret_cast<const __m128i *>(offsets));
    // The masks do not all fit in the 16 registers: they stay in memory
    // (PSHUFB reads its mask from there at no extra instruction) rather than
    // being recomputed inside the loop, which the compiler would otherwise do.
    __m128i mask[N][R];
    AACD_UNROLL
    for (uint32_t v = 0; v < N; ++v) {
        const __m128i index = _mm_add_epi8(
            _mm_shuffle_epi8(channel_offsets, _mm_loadu_si128(reinterpret_cast<const __m128i *>(tables.channel[v]))),
            _mm_loadu_si128(reinterpret_cast<const __m128i *>(tables.base[v])));
        AACD_UNROLL
        for (uint32_t r = 0; r < R; ++r) {
            const __m128i local = _mm_sub_epi8(index, _mm_set1_epi8(static_cast<char>(16 * r)));
            const __m128i outside = _mm_or_si128(_mm_cmpgt_epi8(local, _mm_set1_epi8(15)),
                                                 _mm_cmplt_epi8(local, _mm_setzero_si128()));
            mask[v][r] = _mm_or_si128(local, outside);
        }
    }
    asm volatile("" : : "r"(mask) : "memory");
    const uint32_t blocks = block_count<N>(frame_samples);
    const unsigned char *blk = in + 32 * N;
    const unsigned char *const end = in + static_cast<size_t>(32) * N * blocks;
    unsigned char *o = out + 16 * N;
    for (; blk < end; blk += 32 * N, o += 16 * N) {
        AACD_UNROLL
        for (uint32_t v = 0; v < N; ++v) {
            const unsigned char *w = blk + window_of<N>(v);
            __m128i picked = _mm_shuffle_epi8(_mm_loadu_si128(reinterpret_cast<const __m128i *>(w)), mask[v][0]);
            AACD_UNROLL
            for (uint32_t r = 1; r < R; ++r)
                picked = _mm_or_si128(picked, _mm_shuffle_epi8(
                    _mm_loadu_si128(reinterpret_cast<const __m128i *>(w + 16 * r)), mask[v][r]));
            _mm_storeu_si128(reinterpret_cast<__m128i *>(o + 16 * v), picked);
        }
    }
    return 8 * blocks;
}
#endif
#endif

// Six channels (5.1, the usual reordered layout) on AArch64: a block of
// eight groups, 192 bytes, is loaded into twelve registers by three LD1s and
// every output vector is one TBL over the three or four registers its window
// lies in; nothing is loaded twice and no register is copied, so a block
// takes 13 instructions (3 loads, 6 lookups, 2 stores, compare and branch).
// The whole block is in registers before any of it is written, so block 0
// may be done in place too. Written in assembly: TBL's table is a run of
// consecutive registers, and overlapping runs of the same twelve are more
// than the intrinsics can say without copies.
#if defined(__aarch64__)
namespace {
// First register of output vector v's table: its window starts in it.
constexpr uint32_t kReorder6Base[6] = {0, 1, 3, 6, 7, 9};

struct Reorder6Tables {
    uint8_t base[6][16] = {};     // the byte in the table, less 4 * map[channel]
    uint8_t channel[6][16] = {};  // the output channel that byte belongs to
};

constexpr Reorder6Tables make_reorder6_tables()
{
    Reorder6Tables t;
    for (uint32_t v = 0; v < 6; ++v)
        for (uint32_t k = 0; k < 16; ++k) {
            const uint32_t s = 8 * v + k / 2;
            t.base[v][k] = static_cast<uint8_t>(4 * 6 * (s / 6) + k % 2 - 16 * kReorder6Base[v]);
            t.channel[v][k] = static_cast<uint8_t>(s % 6);
        }
    return t;
}
}  // namespace

extern "C" uint32_t aacd_pcm_reorder6_neon(const int32_t *source, int16_t *destination, uint32_t frame_samples,
                                      const uint32_t *map)
{
    static constexpr Reorder6Tables tables = make_reorder6_tables();
    const uint32_t blocks = frame_samples / 8;
    if (blocks == 0)
        return 0;
    // 4 * map[j] in byte j: six shifted inserts into one word, not a loop
    // over sixteen bytes.
    uint64_t offsets = 0;
    for (uint32_t j = 0; j < 6; ++j)
        offsets |= static_cast<uint64_t>(4 * (map[j] & 63)) << (8 * j);
    const uint8x16_t channel_offsets = vcombine_u8(vcreate_u8(offsets), vdup_n_u8(0));
    uint8x16_t m[6];
    for (uint32_t v = 0; v < 6; ++v)
        m[v] = vaddq_u8(vqtbl1q_u8(channel_offsets, vld1q_u8(tables.channel[v])), vld1q_u8(tables.base[v]));
    const int32_t *in = source;
    int16_t *out = destination;
    asm volatile(
        "1:\n\t"
        "ld1 {v16.16b, v17.16b, v18.16b, v19.16b}, [%[in]], #64\n\t"
        "ld1 {v20.16b, v21.16b, v22.16b, v23.16b}, [%[in]], #64\n\t"
        "ld1 {v24.16b, v25.16b, v26.16b, v27.16b}, [%[in]], #64\n\t"
        "tbl v28.16b, {v16.16b, v17.16b, v18.16b}, %[m0].16b\n\t"
        "tbl v29.16b, {v17.16b, v18.16b, v19.16b, v20.16b}, %[m1].16b\n\t"
        "tbl v30.16b, {v19.16b, v20.16b, v21.16b}, %[m2].16b\n\t"
        "tbl v31.16b, {v22.16b, v23.16b, v24.16b}, %[m3].16b\n\t"
        "tbl v6.16b, {v23.16b, v24.16b, v25.16b, v26.16b}, %[m4].16b\n\t"
        "tbl v7.16b, {v25.16b, v26.16b, v27.16b}, %[m5].16b\n\t"
        "st1 {v28.16b, v29.16b, v30.16b, v31.16b}, [%[out]], #64\n\t"
        "st1 {v6.16b, v7.16b}, [%[out]], #32\n\t"
        "cmp %[in], %[end]\n\t"
        "b.ne 1b"
        : [in] "+r"(in), [out] "+r"(out)
        : [end] "r"(source + 48 * static_cast<size_t>(blocks)), [m0] "w"(m[0]), [m1] "w"(m[1]), [m2] "w"(m[2]),
          [m3] "w"(m[3]), [m4] "w"(m[4]), [m5] "w"(m[5])
        : "v6", "v7", "v16", "v17", "v18", "v19", "v20", "v21", "v22", "v23", "v24", "v25", "v26", "v27", "v28",
          "v29", "v30", "v31", "cc", "memory");
    return 8 * blocks;
}
#endif

// Six channels on x86 with AVX2: a block of eight groups (six registers of
// 32-bit samples) is first packed in order into three registers of 16-bit
// samples, N0 = (s0, s1), N1 = (s2, s3), N2 = (s4, s5) by 16-byte half.
// Output half h needs the halves its two groups lie in (h0: s0-s1, h1:
// s0-s2, h2: s1-s2, h3: s3-s4, h4: s3-s5, h5: s4-s5); VPSHUFB looks up
// within a 128-bit lane only, so each output register ORs the lookups of
// two or three registers whose lanes hold the right halves, made by
// VPERM2I128: 12 instructions to pack, 20 to reorder, 3 stores a block.
// A mask byte takes its sample from the term whose lane holds it and is
// 0x80 (VPSHUFB gives zero) in the others.
#if defined(__x86_64__)
namespace {
struct Reorder6Avx2Tables {
    uint8_t base[3][32] = {};     // byte of the packed block, less 2 * map[channel]
    uint8_t channel[3][32] = {};  // the output channel that byte belongs to
};

constexpr Reorder6Avx2Tables make_reorder6_avx2_tables()
{
    Reorder6Avx2Tables t;
    for (uint32_t k = 0; k < 3; ++k)
        for (uint32_t b = 0; b < 32; ++b) {
            const uint32_t s = 16 * k + b / 2;
            t.base[k][b] = static_cast<uint8_t>(12 * (s / 6) + b % 2);
            t.channel[k][b] = static_cast<uint8_t>(s % 6);
        }
    return t;
}

// The mask of the term whose lanes hold the halves starting at bytes
// lane0 and lane1 of the packed block, for the source bytes in pos.
__attribute__((target("avx2"))) inline __m256i term_mask(__m256i pos, int lane0, int lane1)
{
    const __m256i d = _mm256_sub_epi8(pos, _mm256_setr_m128i(_mm_set1_epi8(static_cast<char>(lane0)),
                                                             _mm_set1_epi8(static_cast<char>(lane1))));
    const __m256i outside =
        _mm256_or_si256(_mm256_cmpgt_epi8(d, _mm256_set1_epi8(15)), _mm256_cmpgt_epi8(_mm256_setzero_si256(), d));
    return _mm256_or_si256(d, outside);
}

__attribute__((target("avx2"))) inline __m256i pack16_in_registers(const int32_t *in, __m256i low)
{
    const __m256i a = _mm256_and_si256(_mm256_loadu_si256(reinterpret_cast<const __m256i *>(in)), low);
    const __m256i b = _mm256_and_si256(_mm256_loadu_si256(reinterpret_cast<const __m256i *>(in + 8)), low);
    return _mm256_permute4x64_epi64(_mm256_packus_epi32(a, b), 0xD8);
}
}  // namespace

extern "C" __attribute__((target("avx2"))) uint32_t aacd_pcm_reorder6_avx2(const int32_t *source, int16_t *destination,
                                                                      uint32_t frame_samples, const uint32_t *map)
{
    static constexpr Reorder6Avx2Tables tables = make_reorder6_avx2_tables();
    const uint32_t blocks = frame_samples / 8;
    if (blocks == 0)
        return 0;
    uint64_t offsets = 0;
    for (uint32_t j = 0; j < 6; ++j)
        offsets |= static_cast<uint64_t>(2 * (map[j] & 63)) << (8 * j);
    const __m256i channel_offsets = _mm256_set1_epi64x(static_cast<long long>(offsets));
    __m256i pos[3];
    for (uint32_t k = 0; k < 3; ++k)
        pos[k] = _mm256_add_epi8(
            _mm256_shuffle_epi8(channel_offsets, _mm256_loadu_si256(reinterpret_cast<const __m256i *>(tables.channel[k]))),
            _mm256_loadu_si256(reinterpret_cast<const __m256i *>(tables.base[k])));
    const __m256i m00 = term_mask(pos[0], 0, 0), m01 = term_mask(pos[0], 16, 16), m02 = term_mask(pos[0], 32, 32);
    const __m256i m10 = term_mask(pos[1], 16, 48), m11 = term_mask(pos[1], 32, 64);
    const __m256i m20 = term_mask(pos[2], 48, 64), m21 = term_mask(pos[2], 64, 80), m22 = term_mask(pos[2], 80, 80);
    const __m256i low = _mm256_set1_epi32(0xFFFF);
    const int32_t *in = source;
    __m256i *out = reinterpret_cast<__m256i *>(destination);
    const int32_t *const end = source + 48 * static_cast<size_t>(blocks);
    for (; in != end; in += 48, out += 3) {
        const __m256i n0 = pack16_in_registers(in, low);
        const __m256i n1 = pack16_in_registers(in + 16, low);
        const __m256i n2 = pack16_in_registers(in + 32, low);
        const __m256i o0 = _mm256_or_si256(
            _mm256_or_si256(_mm256_shuffle_epi8(_mm256_permute2x128_si256(n0, n0, 0x00), m00),
                            _mm256_shuffle_epi8(_mm256_permute2x128_si256(n0, n0, 0x11), m01)),
            _mm256_shuffle_epi8(_mm256_permute2x128_si256(n1, n1, 0x00), m02));
        const __m256i o1 = _mm256_or_si256(_mm256_shuffle_epi8(_mm256_permute2x128_si256(n0, n1, 0x31), m10),
                                           _mm256_shuffle_epi8(_mm256_permute2x128_si256(n1, n2, 0x20), m11));
        const __m256i o2 = _mm256_or_si256(
            _mm256_or_si256(_mm256_shuffle_epi8(_mm256_permute2x128_si256(n1, n2, 0x21), m20),
                            _mm256_shuffle_epi8(n2, m21)),
            _mm256_shuffle_epi8(_mm256_permute2x128_si256(n2, n2, 0x11), m22));
        _mm256_storeu_si256(out, o0);
        _mm256_storeu_si256(out + 1, o1);
        _mm256_storeu_si256(out + 2, o2);
    }
    return 8 * blocks;
}
#endif

// One routine per channel count, so that a group moves with fixed-size
// loads and stores and the map stays in registers.
template <uint32_t N>
static void pack_reordered_n(const int32_t *source, int16_t *destination, uint32_t frame_samples,
                             const uint32_t *map_in)
{
    const unsigned char *in = reinterpret_cast<const unsigned char *>(source);
    unsigned char *out = reinterpret_cast<unsigned char *>(destination);
    uint32_t map[N];
    for (uint32_t j = 0; j < N; ++j)
        map[j] = map_in[j];
    uint32_t g = 0;
#if defined(__aarch64__)
    if constexpr (N == 6) {
        g = aacd_pcm_reorder6_neon(source, destination, frame_samples, map);
        reorder_groups<N>(in, out, g, frame_samples, map);
        return;
    }
#elif defined(__x86_64__)
    if constexpr (N == 6) {
        if (__builtin_cpu_supports("avx2")) {
            g = aacd_pcm_reorder6_avx2(source, destination, frame_samples, map);
            reorder_groups<N>(in, out, g, frame_samples, map);
            return;
        }
    }
#endif
#ifdef AACD_BLOCK_REORDER
#if defined(__x86_64__)
    const bool vector = __builtin_cpu_supports("ssse3");
#else
    const bool vector = true;
#endif
    if (vector) {
        g = frame_samples < 8 ? frame_samples : 8;
        reorder_groups<N>(in, out, 0, g, map);
        if (frame_samples > 8)
            g = reorder_blocks<N>(in, out, frame_samples, map);
    }
#endif
    reorder_groups<N>(in, out, g, frame_samples, map);
}

// false for a count without a routine (seven, or more than eight: there
// is no built-in layout to reorder from).
static bool pack_reordered(const int32_t *source, int16_t *destination, uint32_t frame_samples,
                           uint32_t channels, const uint32_t *map)
{
    switch (channels) {
    case 1: pack_reordered_n<1>(source, destination, frame_samples, map); return true;
    case 2: pack_reordered_n<2>(source, destination, frame_samples, map); return true;
    case 3: pack_reordered_n<3>(source, destination, frame_samples, map); return true;
    case 4: pack_reordered_n<4>(source, destination, frame_samples, map); return true;
    case 5: pack_reordered_n<5>(source, destination, frame_samples, map); return true;
    case 6: pack_reordered_n<6>(source, destination, frame_samples, map); return true;
    case 8: pack_reordered_n<8>(source, destination, frame_samples, map); return true;
    default: return false;
    }
}

static bool is_identity(const uint32_t *map, uint32_t channels)
{
    for (uint32_t i = 0; i < channels; ++i)
        if (map[i] != i)
            return false;
    return true;
}

extern "C" void sample_32_to_16(const int32_t *source, int16_t *destination, uint32_t frame_samples,
                                uint32_t channels, const uint32_t *map)
{
    // A map equal to the core's order needs no reordering.
    if (map != nullptr && !is_identity(map, channels) &&
        pack_reordered(source, destination, frame_samples, channels, map))
        return;
    pack_in_order(source, destination, frame_samples * channels);
}
