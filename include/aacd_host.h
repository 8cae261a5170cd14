/*
 * aacd_host.h - what a host (media framework) needs to drive the decoder.
 *
 * The host loads libaacd_wrap.so, calls UniACodecQueryInterface once per
 * operation it wants, creates an instance with its memory callbacks, sets
 * parameters and feeds compressed bytes to the decode operation, which
 * returns interleaved signed 16-bit PCM.
 *
 * Usable from C and C++. Records exchanged through parameters use the
 * AArch64 Linux data model and have fixed byte layouts.
 */
#ifndef AACD_HOST_H
#define AACD_HOST_H

#include <stddef.h>
#include <stdint.h>

#ifdef __cplusplus
extern "C" {
#endif

/* Result of every operation that does not return a pointer. */
typedef int32_t StatusCode;
#define STATUS_OK                  0
#define STATUS_STREAM_ERROR        1
#define STATUS_BAD_PARAMETER       2
#define STATUS_NO_MEMORY           3
#define STATUS_SETUP_ERROR         4
#define STATUS_UNSUPPORTED_PROFILE 5
#define STATUS_INIT_ERROR          6
#define STATUS_NEED_MORE_DATA      0x100
#define STATUS_FORMAT_CHANGED      0x200
#define STATUS_END_OF_STREAM       0x300

/* Interface ids for UniACodecQueryInterface. */
#define IFACE_VERSION_INFO  0u
#define IFACE_CREATE        1u
#define IFACE_DELETE        2u
#define IFACE_RESET         3u
#define IFACE_SET_PARAMETER 0x10u
#define IFACE_GET_PARAMETER 0x11u
#define IFACE_DECODE_FRAME  0x20u
#define IFACE_LAST_ERROR    0x1000u

/* Parameter ids for AACDecSetPara / AACDecGetPara. */
#define PARAM_SAMPLE_RATE        0u     /* uint32_t Hz, set/get */
#define PARAM_CHANNELS           1u     /* uint32_t 1..6 or 8, set/get */
#define PARAM_FRAMED_INPUT       2u     /* uint32_t flag, set */
#define PARAM_OUTPUT_DEPTH       3u     /* uint32_t 16/24/32, set/get */
#define PARAM_CODEC_DATA         4u     /* CodecData, set */
#define PARAM_BITRATE            5u     /* uint32_t, get */
#define PARAM_AUX_SETTING        6u     /* uint32_t, set (stored only) */
#define PARAM_STREAM_FORMAT      7u     /* uint32_t STREAM_FORMAT_*, set */
#define PARAM_CHANNEL_TABLES     8u     /* ChannelTables, set */
#define PARAM_CODEC_NAME         0x200u /* get: address of a pointer to the name */
#define PARAM_OUTPUT_FORMAT      0x201u /* OutputFormat, set/get */
#define PARAM_CONSUMED_BYTES     0x202u /* uint32_t, get */
#define PARAM_OUTPUT_BUFFER_SIZE 0x203u /* uint32_t, get: always 24576 */

#define STREAM_FORMAT_AUTO 0u
#define STREAM_FORMAT_ADTS 1u
#define STREAM_FORMAT_ADIF 2u
#define STREAM_FORMAT_RAW  3u

/* Size of the PCM output buffer a decode call needs. */
#define AACD_OUTPUT_BUFFER_SIZE 24576u

/* OutputFormat.layout holds the host interface's channel position codes
 * (signed 32-bit); the library stores, compares and copies them only. */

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

/* PARAM_OUTPUT_FORMAT: the PCM the decode call delivers. */
typedef struct OutputFormat {
    uint32_t sample_rate;
    uint32_t width;           /* bits per sample container */
    uint32_t depth;           /* significant bits per sample */
    uint32_t channels;
    uint32_t reserved_16;     /* written only by the host, returned unchanged */
    uint32_t interleave;      /* 1: interleaved */
    int32_t layout[12];       /* CHANNEL_POS_* per channel in output order */
    uint32_t layout_from_table; /* 1: layout chosen by the host, honoured by reordering */
} OutputFormat;

/* PARAM_CHANNEL_TABLES: layouts[n] is null or n channel position codes. */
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

/* Stores in *out the operation for id (null for an unknown id). */
AACD_EXPORT StatusCode UniACodecQueryInterface(uint32_t id, void **out);

AACD_EXPORT const char *AACDecVersionInfo(void);
AACD_EXPORT DecoderInstance *AACDecCreate(const MemoryOps *ops);
AACD_EXPORT StatusCode AACDecDelete(DecoderInstance *handle);
AACD_EXPORT StatusCode AACDecReset(DecoderInstance *handle);
AACD_EXPORT StatusCode AACDecSetPara(DecoderInstance *handle, uint32_t id, void *value);
AACD_EXPORT StatusCode AACDecGetPara(DecoderInstance *handle, uint32_t id, void *value);
/* Takes bytes from input[*input_offset..input_length), advances *input_offset,
 * decodes at most one frame. A null *pcm_buffer asks the library for a
 * buffer (obtained through Malloc and handed over with the PCM); input null
 * drains what is staged. */
AACD_EXPORT StatusCode AACDecFrameDecode(DecoderInstance *handle, const uint8_t *input,
                             uint32_t input_length, uint32_t *input_offset,
                             uint8_t **pcm_buffer, uint32_t *pcm_bytes);
/* Name of the last core error, or null for a code without a name. */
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
