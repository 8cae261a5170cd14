// SPDX-License-Identifier: LGPL-2.1-or-later
/*
 * aacd_host.h - the decoder's whole interface with its host (a media
 * framework, a player, a command-line tool). Usable from C and C++.
 * docs/host-interface.md tells the same rules at length, with the byte
 * accounting of failed frames, the drain and refused streams spelt out.
 *
 * ---- Start-up -----------------------------------------------------------
 *
 * The host loads libaacd_wrap.so (dlopen), looks up UniACodecQueryInterface
 * and asks it once per operation for the operation's address under an
 * IFACE_* id; the operations are also exported by their names. Nothing needs
 * initialising before that. aacd_host_loop.h has a loader and a complete
 * decode loop for hosts that want them.
 *
 * ---- Instances and memory -----------------------------------------------
 *
 * AACDecCreate(ops) makes one decoder instance. Every byte the library
 * holds comes from the host's ops->Malloc and goes back through ops->Free;
 * the library never uses the system allocator. An instance owns what it
 * obtained (its record, the 18432-byte staging buffer, the core's memory,
 * ADIF program configurations, codec data it captured) until AACDecDelete
 * returns all of it. The one exception is a PCM buffer the library obtains
 * when the host passes none: it is handed over with the PCM and becomes the
 * host's (see AACDecFrameDecode).
 *
 * Instances are independent and share only constant tables. The library
 * has no threads, locks or global state: any number of threads may each
 * drive their own instances; one instance is driven by one thread at a
 * time.
 *
 * ---- The decode loop ----------------------------------------------------
 *
 *   for each input buffer:
 *       offset = 0
 *       do:
 *           st = AACDecFrameDecode(inst, buf, length, &offset, &pcm, &bytes)
 *           act on st as the table below says
 *       while offset < length, or (framed input) the buffer's frames are
 *             not all consumed yet
 *   at the end of the input, drain:
 *       do: st = AACDecFrameDecode(inst, NULL, 0, &offset, &pcm, &bytes)
 *       until st is STATUS_END_OF_STREAM (acting on st likewise)
 *
 * Each call takes what it can of input[*input_offset..input_length) into
 * the staging buffer (at most 4608 bytes are staged at a time) and advances
 * *input_offset by what it took; bytes below the offset are never read
 * again, so the host may reuse them. Each call decodes at most one frame.
 * Unframed input (the default) is decoded once 4608 bytes are staged or
 * while draining, so a frame's PCM may come out during a later buffer's
 * calls. With PARAM_FRAMED_INPUT each buffer is taken as whole frames and
 * decoded at once, one frame a call: a buffer is done when the sum of
 * PARAM_CONSUMED_BYTES over its calls reaches what its offset advanced
 * (less the bytes a codec data capture took, below); a call on it that
 * answers STATUS_NEED_MORE_DATA without progress says the same.
 *
 * A failed frame costs that frame only. With framed input it takes the rest
 * of its buffer's staged bytes in the same call; unframed input
 * resynchronises, the failed frame taking what the core used of it, at
 * least one byte. A drain of n staged bytes ends within n + 1 calls: bytes
 * that can never become a frame are dropped and counted.
 *
 * ---- The progress rule --------------------------------------------------
 *
 * A decode call makes progress when it does at least one of:
 *   - advances *input_offset;
 *   - consumes staged bytes (PARAM_CONSUMED_BYTES > 0 after the call;
 *     dropped bytes count as consumed);
 *   - delivers PCM (*pcm_bytes > 0);
 *   - captures codec data announced by size (PARAM_CODEC_DATA with data
 *     null): that call takes the bytes from the start of its input, stores
 *     them, advances the offset by the size at most up to input_length
 *     (so not at all when the offset was already there) and consumes
 *     nothing; its STATUS_OK is the sign;
 *   - returns STATUS_END_OF_STREAM.
 * With framed input, once a buffer is done, the consumed bytes of its
 * calls sum to what its offset advanced, less the bytes a capture took.
 *
 * Calls without progress are of two kinds only:
 *   - refusals: STATUS_BAD_PARAMETER, STATUS_STREAM_ERROR or
 *     STATUS_NO_MEMORY with nothing changed, so that the host can correct
 *     what was refused (or free memory) and call again. Calling again
 *     without changing anything gets the same refusal. A call that took
 *     input before its frame was refused for channel tables or memory made
 *     progress: the bytes it took are staged, the frame stays staged, and
 *     a later call meets the refusal again, then without progress.
 *   - STATUS_NEED_MORE_DATA on a call with input that has nothing to take
 *     (*input_offset == input_length) and not enough staged to decode:
 *     unframed input with fewer than 4608 bytes staged, framed input with
 *     nothing staged, or the start of a stream of automatically detected
 *     kind with fewer bytes staged than the detection looks at (five, four
 *     with codec data). Nothing is lost: go on with the next buffer, or
 *     drain.
 * Calling on as the table says, a host always reaches the end of its
 * buffer and the end of the drain.
 *
 * ---- What the host does next --------------------------------------------
 *
 *   status                     progress  the host
 *   -------------------------- --------  ----------------------------------
 *   STATUS_OK                  yes       takes *pcm_bytes of PCM (0 is
 *                                        possible) and calls on
 *   STATUS_FORMAT_CHANGED      yes       reads PARAM_OUTPUT_FORMAT, then
 *                                        as STATUS_OK
 *   STATUS_NEED_MORE_DATA      yes/no    calls on while its buffer has
 *                                        bytes left; then the next buffer
 *                                        (draining: calls again)
 *   STATUS_END_OF_STREAM       yes       the drain is over
 *   STATUS_STREAM_ERROR        yes       counts one failed frame, calls on
 *                                        (a channel-table refusal comes
 *                                        back without progress)
 *   STATUS_NO_MEMORY           yes       calls on (the frame stays staged
 *                                        and is tried again)
 *   STATUS_BAD_PARAMETER       yes       counts one failed frame (or
 *                                        refused stream data), calls on
 *   STATUS_UNSUPPORTED_PROFILE yes       counts one refused frame, calls on
 *   STATUS_SETUP_ERROR         yes       counts one failure, calls on; if
 *   STATUS_INIT_ERROR          yes       every call fails so, its setup
 *                                        (codec data, rate, channels)
 *                                        does not fit the stream
 *   STATUS_BAD_PARAMETER       no        refused: fixes its arguments or
 *                                        its codec data setup, or stops
 *   STATUS_STREAM_ERROR        no        refused: sets channel tables that
 *                                        reach the frame (or none), or stops
 *   STATUS_NO_MEMORY           no        refused: frees memory and calls
 *                                        again, or stops
 *   other failure statuses     no        refused as above: stops
 *   STATUS_OK,                 no        cannot happen (the library broke
 *   STATUS_FORMAT_CHANGED                the progress rule): stops and
 *                                        reports a fault
 * A failure with progress costs at most that call's frame: later frames
 * decode. A host counting failed frames counts the calls that fail one
 * after another, with no decoded frame between them, as one (a damaged
 * frame is often refused at several places before the next frame decodes).
 *
 * ---- What each status means in a decode call ----------------------------
 *
 *   STATUS_OK                  a frame was decoded (*pcm_bytes may be 0: a
 *                              core may give no samples for the first frame
 *                              of a stream), or codec data announced by size
 *                              was captured. In an ADTS stream a frame the
 *                              core fails (other than with AACD_ERROR_INIT)
 *                              is not reported: the call returns STATUS_OK
 *                              with the samples the core announces, the
 *                              bytes it used consumed and the stream's rate
 *                              kept.
 *   STATUS_FORMAT_CHANGED      as STATUS_OK, and the sample rate, channel
 *                              count or layout changed.
 *   STATUS_NEED_MORE_DATA      the input was taken but the staged bytes do
 *                              not reach a frame yet.
 *   STATUS_END_OF_STREAM       (draining only) nothing is staged any more.
 *   STATUS_STREAM_ERROR        with progress: the core could not decode the
 *                              frame (AACDecLastErr names why; in an ADTS
 *                              stream only AACD_ERROR_INIT is reported so,
 *                              see STATUS_OK), or the core's frame does not
 *                              fit the output buffer, or a stream known to
 *                              be ADTS (set so, or confirmed by a decoded
 *                              frame or a refused profile) holds no header
 *                              where one must be (the bytes that cannot
 *                              hold one are dropped).
 *                              The host's channel tables not reaching the
 *                              frame's channel count is a refusal: the
 *                              frame stays staged (without progress, or
 *                              with the input the call took).
 *   STATUS_BAD_PARAMETER       with progress: an ADTS header whose frame
 *                              length leaves a payload outside 0..4608 (its
 *                              first byte and the bytes before it are
 *                              dropped); a stream refused for its ADIF
 *                              header (its bytes are taken and dropped until
 *                              AACDecReset or a new PARAM_STREAM_FORMAT);
 *                              or a drain while codec data announced by
 *                              size is still awaited: no input can bring
 *                              it, so the staged bytes are dropped (the
 *                              next drain call ends the stream).
 *                              Without progress: a bad argument (see
 *                              AACDecFrameDecode), or codec data announced
 *                              by size that the input cannot supply (a
 *                              buffer shorter than the size).
 *   STATUS_UNSUPPORTED_PROFILE an ADTS header of a profile other than AAC
 *                              LC: header and the bytes before it are
 *                              dropped; the LC frames behind it decode.
 *   STATUS_SETUP_ERROR,        the core refused to state its memory needs,
 *   STATUS_INIT_ERROR          or could not be initialised with the
 *                              stream's parameters (AACDecLastErr names
 *                              why): the staged bytes are dropped and the
 *                              next call tries again with what it stages.
 *   STATUS_NO_MEMORY           the host's Malloc failed; the frame, or the
 *                              ADIF header, stays staged and uncounted, and
 *                              nothing is lost. With progress only when the
 *                              call took input before the failure.
 *
 * ---- Pointers the host passes in or gets back ---------------------------
 *
 *   MemoryOps (AACDecCreate)      copied; the host's record need not outlive
 *                                 the call. The functions it points to must
 *                                 stay callable until AACDecDelete returns.
 *   CodecData.data                the host's; copied as a pointer, not read
 *                                 until the decode call that initialises the
 *                                 stream: keep it valid until then. With
 *                                 size > 0 and data null, the next decode
 *                                 call with input copies size bytes from the
 *                                 start of its input; that copy is the
 *                                 library's.
 *   ChannelTables.layouts[n]      the host's; read while frames are decoded:
 *                                 keep them valid until other tables are set
 *                                 or the instance is deleted.
 *   *pcm_buffer                   in: the host's buffer of at least
 *                                 AACD_OUTPUT_BUFFER_SIZE bytes, which stays
 *                                 the host's and is never replaced; or null.
 *                                 out: the buffer holding *pcm_bytes bytes of
 *                                 PCM. When the host passed null, a call that
 *                                 delivers PCM hands over a block obtained
 *                                 through the instance's Malloc, which the
 *                                 host returns with its Free (also after
 *                                 AACDecDelete); any other call leaves null.
 *   PARAM_CODEC_NAME              the address of a pointer, inside the
 *                                 instance, to "AAC decoder": valid until
 *                                 AACDecDelete.
 *   AACDecVersionInfo,            constant texts of the library: valid while
 *   AACDecLastErr                 it is loaded; never freed by the host.
 *
 * ---- What the ABI fixes, and why ----------------------------------------
 *
 * Hosts built for the decoder this library replaces load it unchanged, so
 * what they see is fixed: the entry name UniACodecQueryInterface, the
 * IFACE_* and PARAM_* ids, the operation names and signatures, the status
 * values, the byte layouts of MemoryOps, CodecData, OutputFormat and
 * ChannelTables (AArch64 Linux data model, checked at the end of this
 * header), the codec name "AAC decoder" and the version text of
 * AACDecVersionInfo, which such hosts show or match as it stands. The
 * library's own version is therefore not in that text: it is
 * AACD_VERSION_MAJOR/MINOR/PATCH (aacd_version.h, written by the build),
 * the version the pkg-config file and the CMake package carry.
 */
#ifndef AACD_HOST_H
#define AACD_HOST_H

#include <stddef.h>
#include <stdint.h>

#include "aacd_version.h"

#ifdef __cplusplus
extern "C" {
#endif

/* Result of every operation that does not return a pointer; each
 * operation lists its own below, and the tables above say what a decode
 * call's result asks of the host. */
typedef int32_t StatusCode;
#define STATUS_OK                  0     /* done */
#define STATUS_STREAM_ERROR        1     /* frame lost; or (no progress) channel tables short */
#define STATUS_BAD_PARAMETER       2     /* header refused, bytes dropped; or (no progress)
                                            argument or value refused */
#define STATUS_NO_MEMORY           3     /* a Malloc returned null */
#define STATUS_SETUP_ERROR         4     /* the core refused to state its memory needs */
#define STATUS_UNSUPPORTED_PROFILE 5     /* an ADTS frame that is not AAC LC */
#define STATUS_INIT_ERROR          6     /* the core could not be initialised */
#define STATUS_NEED_MORE_DATA      0x100 /* input taken; no whole frame staged yet */
#define STATUS_FORMAT_CHANGED      0x200 /* decoded; read PARAM_OUTPUT_FORMAT */
#define STATUS_END_OF_STREAM       0x300 /* draining: nothing staged any more */

/* Interface ids for UniACodecQueryInterface. */
#define IFACE_VERSION_INFO  0u
#define IFACE_CREATE        1u
#define IFACE_DELETE        2u
#define IFACE_RESET         3u
#define IFACE_SET_PARAMETER 0x10u
#define IFACE_GET_PARAMETER 0x11u
#define IFACE_DECODE_FRAME  0x20u
#define IFACE_LAST_ERROR    0x1000u

/* Parameter ids for AACDecSetPara / AACDecGetPara, with the type of the
 * storage the value pointer addresses. Parameters may be set at any time,
 * between any two decode calls; nothing is recomputed when one is set, the
 * decoder reads it when it next needs it. AACDecReset leaves them all. */
#define PARAM_SAMPLE_RATE        0u     /* uint32_t Hz, set/get. Used for raw frames
                                           without codec data; after each decoded
                                           frame it reads the stream's rate. Default
                                           44100. */
#define PARAM_CHANNELS           1u     /* uint32_t 1..6 or 8, set/get. As the rate;
                                           0, 7 and above 8 are refused. Default 2. */
#define PARAM_FRAMED_INPUT       2u     /* uint32_t flag, set: each input buffer holds
                                           whole frames. Cleared by every decode call
                                           while PARAM_STREAM_FORMAT is ADIF (an ADIF
                                           stream detected under AUTO keeps it). */
#define PARAM_OUTPUT_DEPTH       3u     /* uint32_t 16/24/32, set/get: the core's sample
                                           width. The PCM is always 16-bit, each sample
                                           the low 16 bits of the core's: only 16 gives
                                           usable PCM (at 24 or 32 the core's samples
                                           are wider and their low bits are kept, not
                                           their top). Default 16. */
#define PARAM_CODEC_DATA         4u     /* CodecData, set: the AudioSpecificConfig of a
                                           raw stream (see the pointer rules above). */
#define PARAM_BITRATE            5u     /* uint32_t, get: an ADIF header's bitrate. */
#define PARAM_AUX_SETTING        6u     /* uint32_t, set: stored, not used. */
#define PARAM_STREAM_FORMAT      7u     /* uint32_t STREAM_FORMAT_*, set. AUTO detects
                                           ADIF ("ADIF" at the front) and ADTS (after an
                                           ID3v2 tag) and takes anything else as raw
                                           frames. Without codec data, ADTS is searched
                                           for and the bytes before the first header are
                                           dropped (counted); with codec data only a
                                           header at the first byte makes the stream
                                           ADTS, and nothing is dropped. Setting it also
                                           ends a stream refused for its ADIF header. */
#define PARAM_CHANNEL_TABLES     8u     /* ChannelTables, set: the host's layout per
                                           channel count; the PCM is reordered into it. */
#define PARAM_CODEC_NAME         0x200u /* get: the address of a pointer to "AAC decoder" */
#define PARAM_OUTPUT_FORMAT      0x201u /* OutputFormat, set/get: what the PCM is */
#define PARAM_CONSUMED_BYTES     0x202u /* uint32_t, get: staged bytes the last decode
                                           call consumed (dropped bytes included); a
                                           call refused for its arguments leaves it */
#define PARAM_OUTPUT_BUFFER_SIZE 0x203u /* uint32_t, get: always 24576 */
/* A get of any id not marked "get" writes the output depth (4 bytes); a set
 * of an id not marked "set" is ignored and returns STATUS_OK. */

#define STREAM_FORMAT_AUTO 0u
#define STREAM_FORMAT_ADTS 1u
#define STREAM_FORMAT_ADIF 2u
#define STREAM_FORMAT_RAW  3u

/* The program configurations of an ADIF header that the library decodes:
 * AAC LC, sampling index 0..11, and at most this many channel elements of
 * each kind (side elements are what 5.1 and 5.0 with side surrounds list).
 * Any other header refuses its stream (STATUS_BAD_PARAMETER). */
#define AACD_ADIF_MAX_FRONT_ELEMENTS    3u
#define AACD_ADIF_MAX_SIDE_ELEMENTS     2u
#define AACD_ADIF_MAX_BACK_ELEMENTS     2u
#define AACD_ADIF_MAX_LFE_ELEMENTS      1u
#define AACD_ADIF_MAX_COUPLING_ELEMENTS 0u

/* Size of the PCM output buffer a decode call needs. */
#define AACD_OUTPUT_BUFFER_SIZE 24576u

/* Channel position codes: OutputFormat.layout and ChannelTables.layouts[n]
 * hold one per channel, in the order of the channels in each interleaved
 * sample group. The library stores, compares and copies them; these names
 * are what its built-in layouts mean by them. */
#define CHANNEL_POS_FRONT_MONO            0
#define CHANNEL_POS_FRONT_LEFT            1
#define CHANNEL_POS_FRONT_RIGHT           2
#define CHANNEL_POS_REAR_CENTER           3
#define CHANNEL_POS_REAR_LEFT             4
#define CHANNEL_POS_REAR_RIGHT            5
#define CHANNEL_POS_LFE                   6
#define CHANNEL_POS_FRONT_CENTER          7
#define CHANNEL_POS_FRONT_LEFT_OF_CENTER  8
#define CHANNEL_POS_FRONT_RIGHT_OF_CENTER 9
#define CHANNEL_POS_SIDE_LEFT             10
#define CHANNEL_POS_SIDE_RIGHT            11
/* The orders in which the core delivers AAC's channel configurations, as
 * initialisers for arrays of n codes. The library announces them for 3 to
 * 8 channels unless the host's channel tables choose a layout (and then
 * reorders the PCM into it); for 1 and 2 channels it announces the layout
 * the record holds: codes 0 (not stated) in a new instance, unless the
 * host's tables supply one. Seven channels have none.
 * The 4- and 8-channel orders have no FRONT_LEFT / FRONT_RIGHT pair: AAC's
 * 4-channel configuration is a centre, one front pair and a rear centre
 * (codes 8 and 9 are its front pair); its 8-channel configuration has an
 * inner front pair (8, 9) and an outer one (10, 11). A host that maps codes
 * to speakers takes the outermost front pair of such a layout as its front
 * left and right. */
#define CHANNEL_LAYOUT_CORE_1 {CHANNEL_POS_FRONT_CENTER}
#define CHANNEL_LAYOUT_CORE_2 {CHANNEL_POS_FRONT_LEFT, CHANNEL_POS_FRONT_RIGHT}
#define CHANNEL_LAYOUT_CORE_3 {CHANNEL_POS_FRONT_CENTER, CHANNEL_POS_FRONT_LEFT, CHANNEL_POS_FRONT_RIGHT}
#define CHANNEL_LAYOUT_CORE_4                                                              \
    {CHANNEL_POS_FRONT_CENTER, CHANNEL_POS_FRONT_LEFT_OF_CENTER, CHANNEL_POS_FRONT_RIGHT_OF_CENTER, \
     CHANNEL_POS_REAR_CENTER}
#define CHANNEL_LAYOUT_CORE_5                                                              \
    {CHANNEL_POS_FRONT_CENTER, CHANNEL_POS_FRONT_LEFT, CHANNEL_POS_FRONT_RIGHT,            \
     CHANNEL_POS_REAR_LEFT, CHANNEL_POS_REAR_RIGHT}
#define CHANNEL_LAYOUT_CORE_6                                                              \
    {CHANNEL_POS_FRONT_CENTER, CHANNEL_POS_FRONT_LEFT, CHANNEL_POS_FRONT_RIGHT,            \
     CHANNEL_POS_REAR_LEFT, CHANNEL_POS_REAR_RIGHT, CHANNEL_POS_LFE}
#define CHANNEL_LAYOUT_CORE_8                                                              \
    {CHANNEL_POS_FRONT_CENTER, CHANNEL_POS_FRONT_LEFT_OF_CENTER, CHANNEL_POS_FRONT_RIGHT_OF_CENTER, \
     CHANNEL_POS_SIDE_LEFT, CHANNEL_POS_SIDE_RIGHT, CHANNEL_POS_REAR_LEFT, CHANNEL_POS_REAR_RIGHT, \
     CHANNEL_POS_LFE}

/* The host's memory callbacks; the library calls only Malloc and Free. */
typedef struct MemoryOps {
    void *(*slot0)(void);
    void *(*Malloc)(uint64_t size);
    void (*Free)(void *block);
    void *(*slot3)(void);
} MemoryOps;

/* PARAM_CODEC_DATA: an AudioSpecificConfig, or just its size (data null)
 * to have it taken from the start of the next input. */
typedef struct CodecData {
    uint32_t size;
    uint8_t reserved_4[4];
    const uint8_t *data;
} CodecData;

/* PARAM_OUTPUT_FORMAT: the PCM the decode call delivers. Rewritten by the
 * library when the stream's format changes (STATUS_FORMAT_CHANGED); a host
 * may store one to choose a layout (with layout_from_table 1) that the PCM
 * is then reordered into. */
typedef struct OutputFormat {
    uint32_t sample_rate;
    uint32_t width;           /* bits per sample container: 16 */
    uint32_t depth;           /* significant bits per sample: 16 */
    uint32_t channels;
    uint32_t reserved_16;     /* written only by the host, returned unchanged */
    uint32_t interleave;      /* 1: interleaved */
    int32_t layout[12];       /* CHANNEL_POS_* per channel in output order */
    uint32_t layout_from_table; /* 1: layout chosen by the host, honoured by reordering */
} OutputFormat;

/* PARAM_CHANNEL_TABLES: layouts[n] is null or n channel position codes,
 * the host's (see the pointer rules above). A frame of more channels than
 * count is refused with STATUS_STREAM_ERROR until tables that reach it (or
 * none, count 0) are set; a null entry keeps the library's layout. */
typedef struct ChannelTables {
    uint32_t count;           /* largest channel count with a layout; 0: none */
    uint8_t reserved_4[4];
    const int32_t *layouts[10];
} ChannelTables;

/* The handle: opaque to the host. */
typedef struct DecoderInstance DecoderInstance;

typedef const char *(*AACDecVersionInfoFn)(void);
typedef DecoderInstance *(*AACDecCreateFn)(const MemoryOps *ops);
typedef StatusCode (*AACDecDeleteFn)(DecoderInstance *handle);
typedef StatusCode (*AACDecResetFn)(DecoderInstance *handle);
typedef StatusCode (*AACDecSetParaFn)(DecoderInstance *handle, uint32_t id, void *value);
typedef StatusCode (*AACDecGetParaFn)(DecoderInstance *handle, uint32_t id, void *value);
typedef StatusCode (*AACDecFrameDecodeFn)(DecoderInstance *handle, const uint8_t *input,
                                          uint32_t input_length, uint32_t *input_offset,
                                          uint8_t **pcm_buffer, uint32_t *pcm_bytes);
typedef const char *(*AACDecLastErrFn)(DecoderInstance *handle);

/* The operations are the library's only exports. */
#if defined(AACD_BUILDING_LIBRARY) && defined(__GNUC__)
#define AACD_EXPORT __attribute__((visibility("default")))
#else
#define AACD_EXPORT
#endif

/* Stores in *out the address of the operation for id, or null for an id
 * that has none.
 * Returns: STATUS_OK (also for an unknown id);
 *          STATUS_BAD_PARAMETER  out is null. */
AACD_EXPORT StatusCode UniACodecQueryInterface(uint32_t id, void **out);

/* The wrapper's version text (constant, the library's; fixed, see "What the
 * ABI fixes"). Never null. */
AACD_EXPORT const char *AACDecVersionInfo(void);

/* Makes a decoder instance whose memory comes from ops->Malloc and returns
 * through ops->Free (the other two slots are never called). The record is
 * copied. When standard output is a terminal a line naming the core's
 * version is printed there; otherwise nothing is written. The core is set
 * up by the first decode call, not here.
 * Returns: the handle;
 *          null  ops, its Malloc or its Free is null, or a Malloc failed
 *                (nothing is then left obtained). */
AACD_EXPORT DecoderInstance *AACDecCreate(const MemoryOps *ops);

/* Returns everything the instance obtained through its Free, the record
 * last; the handle is invalid afterwards. PCM buffers already handed to
 * the host stay the host's.
 * Returns: STATUS_OK;
 *          STATUS_BAD_PARAMETER  handle is null. */
AACD_EXPORT StatusCode AACDecDelete(DecoderInstance *handle);

/* Drops every staged byte (a seek, a flush) and, once the stream has been
 * initialised, initialises the core afresh; parameters, the stream's kind
 * and the announced output format are kept, so the next buffer goes on as
 * the same kind of stream. A stream refused for its ADIF header is no
 * longer refused: the next bytes start a stream afresh. A leading ID3v2
 * tag being skipped is skipped no further: the next bytes are the host's
 * new position, never the rest of that tag (a tag there is a tag of its
 * own). No memory is obtained or returned.
 * Returns: STATUS_OK;
 *          STATUS_BAD_PARAMETER  handle is null;
 *          STATUS_INIT_ERROR     the core could not be initialised again
 *                                (AACDecLastErr names why): its state is
 *                                then undefined, so the host resets again
 *                                or deletes the instance. */
AACD_EXPORT StatusCode AACDecReset(DecoderInstance *handle);

/* Sets parameter id from the storage value points to (see PARAM_*).
 * Returns: STATUS_OK             stored, or ignored (an id not marked
 *                                "set");
 *          STATUS_BAD_PARAMETER  nothing stored: handle is null, value is
 *                                null for an id that reads one, a channel
 *                                count other than 1..6 and 8, or an output
 *                                depth other than 16, 24 and 32. Correct
 *                                the value. */
AACD_EXPORT StatusCode AACDecSetPara(DecoderInstance *handle, uint32_t id, void *value);

/* Writes parameter id into the storage value points to (see PARAM_*).
 * Returns: STATUS_OK;
 *          STATUS_BAD_PARAMETER  handle or value is null. */
AACD_EXPORT StatusCode AACDecGetPara(DecoderInstance *handle, uint32_t id, void *value);

/* Takes bytes from input[*input_offset..input_length) into the staging
 * buffer, advancing *input_offset by the bytes taken, and decodes at most
 * one frame; input null drains what is staged (input_length is then not
 * read). "The progress rule" and "What the host does next" above say what
 * each result asks of the host.
 *   pcm_buffer  in: the host's buffer of AACD_OUTPUT_BUFFER_SIZE bytes or
 *               null; out: the buffer holding the PCM (see the pointer
 *               rules above).
 *   pcm_bytes   out: bytes of interleaved signed 16-bit PCM, host byte
 *               order, at the start of *pcm_buffer; 0 unless a frame's
 *               samples were delivered (status STATUS_OK or
 *               STATUS_FORMAT_CHANGED).
 * Returns (see "What each status means in a decode call"):
 *   STATUS_OK, STATUS_FORMAT_CHANGED  a frame decoded, or codec data
 *                                captured;
 *   STATUS_NEED_MORE_DATA        no whole frame staged yet;
 *   STATUS_END_OF_STREAM         draining, nothing staged;
 *   STATUS_STREAM_ERROR          a frame lost, or (no progress) channel
 *                                tables short of the frame;
 *   STATUS_BAD_PARAMETER         a header refused or bytes dropped, or (no
 *                                progress) a null handle, input_offset,
 *                                pcm_buffer or pcm_bytes, an offset past
 *                                input_length, or codec data the input
 *                                cannot supply: these change nothing;
 *   STATUS_UNSUPPORTED_PROFILE   an ADTS frame that is not AAC LC;
 *   STATUS_SETUP_ERROR, STATUS_INIT_ERROR  the core could not be set up
 *                                for the stream;
 *   STATUS_NO_MEMORY             a Malloc failed; nothing lost. */
AACD_EXPORT StatusCode AACDecFrameDecode(DecoderInstance *handle, const uint8_t *input,
                             uint32_t input_length, uint32_t *input_offset,
                             uint8_t **pcm_buffer, uint32_t *pcm_bytes);

/* The name of the core's last error on this instance ("AACD_ERROR_..."),
 * kept until the next one: the reason behind STATUS_STREAM_ERROR,
 * STATUS_SETUP_ERROR and STATUS_INIT_ERROR when the core failed.
 * Returns: constant text, the library's ("AACD_ERROR_NO_ERROR" before any
 *          failure);
 *          null  a code without a name, or a null handle. */
AACD_EXPORT const char *AACDecLastErr(DecoderInstance *handle);

#ifdef __cplusplus
} /* extern "C" */
#endif

#ifdef __cplusplus
#define AACD_HOST_STATIC_ASSERT static_assert
#else
#define AACD_HOST_STATIC_ASSERT _Static_assert
#endif
AACD_HOST_STATIC_ASSERT(sizeof(MemoryOps) == 32, "MemoryOps size");
AACD_HOST_STATIC_ASSERT(offsetof(MemoryOps, Malloc) == 8, "MemoryOps.Malloc");
AACD_HOST_STATIC_ASSERT(offsetof(MemoryOps, Free) == 16, "MemoryOps.Free");
AACD_HOST_STATIC_ASSERT(offsetof(MemoryOps, slot3) == 24, "MemoryOps.slot3");
AACD_HOST_STATIC_ASSERT(sizeof(CodecData) == 16, "CodecData size");
AACD_HOST_STATIC_ASSERT(offsetof(CodecData, data) == 8, "CodecData.data");
AACD_HOST_STATIC_ASSERT(sizeof(OutputFormat) == 76, "OutputFormat size");
AACD_HOST_STATIC_ASSERT(offsetof(OutputFormat, width) == 4, "OutputFormat.width");
AACD_HOST_STATIC_ASSERT(offsetof(OutputFormat, depth) == 8, "OutputFormat.depth");
AACD_HOST_STATIC_ASSERT(offsetof(OutputFormat, channels) == 12, "OutputFormat.channels");
AACD_HOST_STATIC_ASSERT(offsetof(OutputFormat, interleave) == 20, "OutputFormat.interleave");
AACD_HOST_STATIC_ASSERT(offsetof(OutputFormat, layout) == 24, "OutputFormat.layout");
AACD_HOST_STATIC_ASSERT(offsetof(OutputFormat, layout_from_table) == 72, "OutputFormat.layout_from_table");
AACD_HOST_STATIC_ASSERT(sizeof(ChannelTables) == 88, "ChannelTables size");
AACD_HOST_STATIC_ASSERT(offsetof(ChannelTables, layouts) == 8, "ChannelTables.layouts");

#endif /* AACD_HOST_H */
