// 32-bit core samples to 16-bit host PCM, in place, with an optional
// reordering of each group into the host's layout.
#include "pcm_pack.h"

#include <string.h>

// The reordering picks a sample's low half as its first two bytes.
#if defined(__BYTE_ORDER__) && __BYTE_ORDER__ != __ORDER_LITTLE_ENDIAN__
#error "PCM packing assumes a little-endian machine"
#endif


// Samples converted per block of the in-order loop. Each block is read
// whole before any of it is written, which keeps in-place packing correct
// (the 16-bit output of a block overlaps only its own 32-bit input) and
// lets the compiler turn the block into vector loads, narrows and stores.
static const uint32_t kBlock = 16;

static inline int16_t low_16(int32_t v)
{
    // The low 16 bits as a signed value: values outside the range wrap.
    return static_cast<int16_t>(static_cast<uint16_t>(static_cast<uint32_t>(v)));
}

#if defined(__GNUC__) || defined(__clang__)
typedef int32_t Wide16 __attribute__((vector_size(64)));
typedef int16_t Narrow16 __attribute__((vector_size(32)));
#endif

static void pack_in_order(const int32_t *source, int16_t *destination, uint32_t total)
{
    const unsigned char *in = reinterpret_cast<const unsigned char *>(source);
    unsigned char *out = reinterpret_cast<unsigned char *>(destination);
    uint32_t i = 0;
    for (; i + kBlock <= total; i += kBlock) {
#if defined(__GNUC__) || defined(__clang__)
        // Truncating vector conversion: the low 16 bits of each lane.
        Wide16 wide;
        memcpy(&wide, in + 4 * static_cast<size_t>(i), sizeof wide);
        const Narrow16 narrow = __builtin_convertvector(wide, Narrow16);
        memcpy(out + 2 * static_cast<size_t>(i), &narrow, sizeof narrow);
#else
        int32_t wide[kBlock];
        int16_t narrow[kBlock];
        memcpy(wide, in + 4 * static_cast<size_t>(i), sizeof wide);
        for (uint32_t k = 0; k < kBlock; ++k)
            narrow[k] = low_16(wide[k]);
        memcpy(out + 2 * static_cast<size_t>(i), narrow, sizeof narrow);
#endif
    }
    for (; i < total; ++i) {
        int32_t v;
        memcpy(&v, in + 4 * static_cast<size_t>(i), sizeof v);
        const int16_t s = low_16(v);
        memcpy(out + 2 * static_cast<size_t>(i), &s, sizeof s);
    }
}

// The first match wins; every position is looked up, also after a miss.
extern "C" int32_t pcm_position_map(const int32_t *layout, const int32_t *core_order, uint32_t channels,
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

// Byte-shuffle reordering: one group's 32-bit samples are loaded as two
// 16-byte vectors and the low halves of the mapped samples picked out with
// one table lookup (TBL on AArch64, PSHUFB on x86 with SSSE3). GCC only
// (clang has no shuffle by a run-time mask in its vector extension).
#if defined(__GNUC__) && !defined(__clang__) && (defined(__aarch64__) || defined(__x86_64__))
#define AACD_SHUFFLE_REORDER 1
#if defined(__x86_64__)
#include <tmmintrin.h>
#define AACD_SHUFFLE_TARGET __attribute__((target("ssse3")))
#else
#define AACD_SHUFFLE_TARGET
#endif
typedef uint8_t Bytes16 __attribute__((vector_size(16)));

// Reorders the groups whose 32-byte load stays inside the frame; returns
// how many that is. In place, group g reads bytes 4Ng .. 4Ng+31 and writes
// from 2Ng on, never a byte that a later group still has to read.
template <uint32_t N>
AACD_SHUFFLE_TARGET static uint32_t pack_reordered_shuffle(const unsigned char *in, unsigned char *out,
                                                           uint32_t frame_samples, const uint32_t *map)
{
    // Byte k of the output is byte index[k] of the group's 32 input bytes.
    uint8_t index[16] = {};
    for (uint32_t j = 0; j < N; ++j) {
        index[2 * j] = static_cast<uint8_t>(4 * map[j]);
        index[2 * j + 1] = static_cast<uint8_t>(4 * map[j] + 1);
    }
#if defined(__x86_64__)
    // PSHUFB looks up one 16-byte register: one mask per half, 0x80 (zero)
    // where the byte comes from the other half.
    uint8_t from_lo[16], from_hi[16];
    for (uint32_t k = 0; k < 16; ++k) {
        from_lo[k] = index[k] < 16 ? index[k] : 0x80;
        from_hi[k] = index[k] >= 16 ? static_cast<uint8_t>(index[k] - 16) : 0x80;
    }
    __m128i mask_lo, mask_hi;
    memcpy(&mask_lo, from_lo, sizeof mask_lo);
    memcpy(&mask_hi, from_hi, sizeof mask_hi);
#else
    Bytes16 mask;
    memcpy(&mask, index, sizeof mask);
#endif
    const size_t frame_bytes = static_cast<size_t>(4) * N * frame_samples;
    uint32_t g = 0;
    for (; static_cast<size_t>(4) * N * g + 32 <= frame_bytes; ++g) {
        const unsigned char *group = in + static_cast<size_t>(4) * N * g;
#if defined(__x86_64__)
        const __m128i lo = _mm_loadu_si128(reinterpret_cast<const __m128i *>(group));
        const __m128i hi = _mm_loadu_si128(reinterpret_cast<const __m128i *>(group + 16));
        const __m128i picked = _mm_or_si128(_mm_shuffle_epi8(lo, mask_lo), _mm_shuffle_epi8(hi, mask_hi));
#else
        Bytes16 lo, hi;
        memcpy(&lo, group, sizeof lo);
        memcpy(&hi, group + 16, sizeof hi);
        const Bytes16 picked = __builtin_shuffle(lo, hi, mask);
#endif
        // From four channels on, a whole 16-byte store is safe and cheaper:
        // the bytes past the group's 2N are the next group's output (written
        // later) and input that was read before (2Ng + 16 <= 4N(g + 1)); the
        // loop bound keeps them inside the frame's PCM.
        memcpy(out + static_cast<size_t>(2) * N * g, &picked, N >= 4 ? sizeof picked : 2 * N);
    }
    return g;
}

template <uint32_t N>
static uint32_t reorder_vector_groups(const unsigned char *in, unsigned char *out, uint32_t frame_samples,
                                      const uint32_t *map)
{
#if defined(__x86_64__)
    if (!__builtin_cpu_supports("ssse3"))
        return 0;
#endif
    return pack_reordered_shuffle<N>(in, out, frame_samples, map);
}
#endif

// Fully unrolled channel loops keep a group's words in registers.
#if defined(__clang__)
#define AACD_UNROLL _Pragma("clang loop unroll(full)")
#elif defined(__GNUC__)
#define AACD_UNROLL _Pragma("GCC unroll 8")
#else
#define AACD_UNROLL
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
#ifdef AACD_SHUFFLE_REORDER
    g = reorder_vector_groups<N>(in, out, frame_samples, map);
#endif
    for (; g < frame_samples; ++g) {
        // The whole group is read before any of it is written: in place,
        // the first group's output overlaps its own input.
        const size_t first = static_cast<size_t>(g) * N;
        // The group is gathered in 64-bit words, four samples each, and
        // stored from registers: narrow stores into a temporary that is then
        // read back wide would stall on every group.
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
