// SPDX-License-Identifier: LGPL-2.1-or-later
/*
 * aacd_core.h - the contract between the wrapper and the AAC decoding core.
 *
 * The core lives in lib_aac_dec_arm_elinux.so.3 and is reached through four
 * functions. Every function but the version query takes the decoder
 * instance's address, seen as a CoreConfig: the core reads and writes that
 * region at fixed byte offsets, so every record here is laid out to the byte
 * (AArch64 Linux data model: little-endian, 32-bit int, 64-bit pointers,
 * natural alignment). Bytes named reserved_* belong to the core.
 *
 * Core results are 32-bit error codes: 0 and 1 mean a frame was decoded,
 * 31..54 are failures (named by AACDecLastErr).
 */
#ifndef AACD_CORE_H
#define AACD_CORE_H

#include <stddef.h>
#include <stdint.h>

#ifdef __cplusplus
extern "C" {
#endif

#define AACD_MAX_MEM_REQUESTS 8
#define AACD_MAX_ELEMENTS 16

/* Core error codes with a name, in the order AACDecLastErr looks them up:
 * X(name, code) once per code. The enum below and the library's table of
 * names are both made from this one list. */
#define AACD_CORE_ERRORS(X)                         \
    X(AACD_ERROR_NO_ERROR, 0)                       \
    X(AACD_ERROR_EOF, 1)                            \
    X(AACD_ERROR_START_BLOCK, 31)                   \
    X(AACD_ERROR_HUFFDECODE, 32)                    \
    X(AACD_ERROR_GETCC, 33)                         \
    X(AACD_ERROR_DATA_CHN, 34)                      \
    X(AACD_ERROR_PROG_CONFIG, 35)                   \
    X(AACD_ERROR_MCINFO, 36)                        \
    X(AACD_ERROR_END_BLOCK, 37)                     \
    X(AACD_ERROR_HEADER_TYPES, 38)                  \
    X(AACD_ERROR_NOT_SUPPORTED_PCM_BITS, 39)        \
    X(AACD_ERROR_NOT_SUPPORTED_CHANNEL_CONFIG, 40)  \
    X(AACD_ERROR_NOT_SUPPORTED_CHANNEL_COUNT, 41)   \
    X(AACD_ERROR_SEEKING, 42)                       \
    X(AACD_ERROR_PNS, 43)                           \
    X(AACD_ERROR_MS_STEREO, 44)                     \
    X(AACD_ERROR_IS_STEREO, 45)                     \
    X(AACD_ERROR_DEINTERLEAVE, 46)                  \
    X(AACD_ERROR_TNS_COEF_RES, 47)                  \
    X(AACD_ERROR_BLOCK_TYPE, 48)                    \
    X(AACPD_ERROR_SBRD_CONCEAL, 49)                 \
    X(AACPD_ERROR_SBRD_NOT_INITIALIZED, 50)         \
    X(AACD_ERROR_INIT, 51)                          \
    X(AACD_ERROR_INVALID_HEADER, 52)                \
    X(AACPD_ERROR_INVALID_PARAMETERS, 53)           \
    X(AACPD_ERROR_MEMALLOC, 54)

#define AACD_CORE_ERROR_ENUMERATOR(name, code) name = code,
enum { AACD_CORE_ERRORS(AACD_CORE_ERROR_ENUMERATOR) };
#undef AACD_CORE_ERROR_ENUMERATOR

/* One entry of the core's memory request table. */
typedef struct MemRequest {
    int32_t size;             /* bytes the core needs; 0 means no block */
    uint8_t reserved_4[12];
    void *base;               /* zero-filled block the wrapper obtained, or null */
} MemRequest;

/* DecodeInfo.layout_stated when the core states the order it delivered
 * the frame's channels in ("LAYO"); any other value: the built-in order for
 * the channel count. */
#define AACD_CORE_LAYOUT_STATED 0x4C41594Fu

/* The core's per-frame result. */
typedef struct DecodeInfo {
    uint32_t sample_rate;     /* Hz of the decoded output */
    uint32_t channels;        /* interleaved channels in the output */
    uint8_t reserved_8[4];
    uint32_t frame_samples;   /* samples per channel written; 0 when none */
    /* A layout that a program config element gave the stream: with
     * layout_stated AACD_CORE_LAYOUT_STATED, layout[0..channels) holds the
     * CHANNEL_POS_* code of each delivered channel (channels beyond 12 are
     * not described), all 0 when the element's arrangement has no standard
     * reading (the channels then come in the order the element lists
     * them). Written by the core with every decoded frame. */
    uint32_t layout_stated;
    int32_t layout[12];
    uint8_t reserved_68[80];
    uint32_t bits_consumed;   /* input bits the call used, also on failure */
    uint8_t reserved_152[16];
} DecodeInfo;

/* One list of elements of a program configuration element. */
typedef struct ElementList {
    int32_t count;
    int32_t flag[AACD_MAX_ELEMENTS]; /* is_cpe (front/side/back), is_ind_sw (cc), else 0 */
    int32_t tag[AACD_MAX_ELEMENTS];  /* 4-bit element tag select */
} ElementList;

typedef struct MixdownEntry {
    int32_t present;
    int32_t value;            /* element number, or matrix_mixdown_idx */
    int32_t pseudo_surround;  /* matrix entry only */
} MixdownEntry;

/* One program configuration element of an ADIF header, as the core reads it. */
typedef struct PceRecord {
    int32_t profile;
    int32_t sample_rate_index;
    ElementList front_elements;
    ElementList side_elements;
    ElementList back_elements;
    ElementList lfe_elements;
    ElementList data_elements;
    ElementList cc_elements;
    MixdownEntry mono_mixdown;
    MixdownEntry stereo_mixdown;
    MixdownEntry matrix_mixdown;
    uint8_t comment;          /* always 0: comment text is not kept */
    uint8_t reserved_837[3];
    int32_t buffer_fullness;
    int32_t element_instance_tag;
} PceRecord;

/* Stream parameters the header parsers fill and the core reads. */
typedef struct BlockParams {
    int32_t pce_count;
    uint8_t reserved_4[4];
    PceRecord *pce_list;      /* pce_count records, owned by the instance */
    int32_t channel_config;   /* -1 while undetermined */
    int32_t sample_rate_index;/* -1 while undetermined; 13 for an unmatched rate */
    int32_t stream_flag;      /* 1 for a variable-rate stream */
    int32_t bitrate;
    int32_t buffer_fullness;  /* ADTS buffer fullness x 32 */
    int32_t protection_absent;
    int32_t crc;
    int32_t payload_length;   /* bytes of the current ADTS frame after its header */
    uint8_t reserved_48[24];
} BlockParams;

/* The front 632 bytes of every decoder instance. */
typedef struct CoreConfig {
    uint32_t mem_request_count;
    uint8_t reserved_4[4];
    MemRequest mem_requests[AACD_MAX_MEM_REQUESTS];
    uint8_t reserved_200[8];
    uint8_t output_bits;      /* low 8 bits of the output depth */
    uint8_t reserved_209[7];
    uint32_t *aux_word_ptr;   /* designated by the core; the wrapper writes 0 into it */
    BlockParams *block_params;
    uint8_t reserved_232[144];
    uint32_t adts_header_flag;
    uint8_t reserved_380[84];
    DecodeInfo decode_info;
} CoreConfig;

/* Version text of the core. */
const char *aacd_decode_versionInfo(void);
/* States the core's memory needs in mem_request_count and mem_requests[].size. */
int32_t aacd_query_dec_mem(CoreConfig *config);
/* Brings the core to its initial state on the blocks in mem_requests[].base. */
int32_t aacd_decoder_init(CoreConfig *config);
/* Decodes one frame from input[0..length) into output (32-bit samples). */
int32_t aacd_decode_frame(CoreConfig *config, DecodeInfo *info, int32_t *output,
                          const uint8_t *input, uint32_t length);

#ifdef __cplusplus
} /* extern "C" */
#endif

/* The layouts are fixed by the core; a change here breaks every core. */
#ifdef __cplusplus
#define AACD_STATIC_ASSERT static_assert
#else
#define AACD_STATIC_ASSERT _Static_assert
#endif
AACD_STATIC_ASSERT(sizeof(MemRequest) == 24, "MemRequest size");
AACD_STATIC_ASSERT(offsetof(MemRequest, size) == 0, "MemRequest.size");
AACD_STATIC_ASSERT(offsetof(MemRequest, base) == 16, "MemRequest.base");
AACD_STATIC_ASSERT(sizeof(DecodeInfo) == 168, "DecodeInfo size");
AACD_STATIC_ASSERT(offsetof(DecodeInfo, sample_rate) == 0, "DecodeInfo.sample_rate");
AACD_STATIC_ASSERT(offsetof(DecodeInfo, channels) == 4, "DecodeInfo.channels");
AACD_STATIC_ASSERT(offsetof(DecodeInfo, frame_samples) == 12, "DecodeInfo.frame_samples");
AACD_STATIC_ASSERT(offsetof(DecodeInfo, layout_stated) == 16, "DecodeInfo.layout_stated");
AACD_STATIC_ASSERT(offsetof(DecodeInfo, layout) == 20, "DecodeInfo.layout");
AACD_STATIC_ASSERT(offsetof(DecodeInfo, bits_consumed) == 148, "DecodeInfo.bits_consumed");
AACD_STATIC_ASSERT(sizeof(ElementList) == 132, "ElementList size");
AACD_STATIC_ASSERT(offsetof(ElementList, flag) == 4, "ElementList.flag");
AACD_STATIC_ASSERT(offsetof(ElementList, tag) == 68, "ElementList.tag");
AACD_STATIC_ASSERT(sizeof(MixdownEntry) == 12, "MixdownEntry size");
AACD_STATIC_ASSERT(offsetof(MixdownEntry, value) == 4, "MixdownEntry.value");
AACD_STATIC_ASSERT(offsetof(MixdownEntry, pseudo_surround) == 8, "MixdownEntry.pseudo_surround");
AACD_STATIC_ASSERT(sizeof(PceRecord) == 848, "PceRecord size");
AACD_STATIC_ASSERT(offsetof(PceRecord, sample_rate_index) == 4, "PceRecord.sample_rate_index");
AACD_STATIC_ASSERT(offsetof(PceRecord, front_elements) == 8, "PceRecord.front_elements");
AACD_STATIC_ASSERT(offsetof(PceRecord, side_elements) == 140, "PceRecord.side_elements");
AACD_STATIC_ASSERT(offsetof(PceRecord, back_elements) == 272, "PceRecord.back_elements");
AACD_STATIC_ASSERT(offsetof(PceRecord, lfe_elements) == 404, "PceRecord.lfe_elements");
AACD_STATIC_ASSERT(offsetof(PceRecord, data_elements) == 536, "PceRecord.data_elements");
AACD_STATIC_ASSERT(offsetof(PceRecord, cc_elements) == 668, "PceRecord.cc_elements");
AACD_STATIC_ASSERT(offsetof(PceRecord, mono_mixdown) == 800, "PceRecord.mono_mixdown");
AACD_STATIC_ASSERT(offsetof(PceRecord, stereo_mixdown) == 812, "PceRecord.stereo_mixdown");
AACD_STATIC_ASSERT(offsetof(PceRecord, matrix_mixdown) == 824, "PceRecord.matrix_mixdown");
AACD_STATIC_ASSERT(offsetof(PceRecord, comment) == 836, "PceRecord.comment");
AACD_STATIC_ASSERT(offsetof(PceRecord, buffer_fullness) == 840, "PceRecord.buffer_fullness");
AACD_STATIC_ASSERT(offsetof(PceRecord, element_instance_tag) == 844, "PceRecord.element_instance_tag");
AACD_STATIC_ASSERT(sizeof(BlockParams) == 72, "BlockParams size");
AACD_STATIC_ASSERT(offsetof(BlockParams, pce_count) == 0, "BlockParams.pce_count");
AACD_STATIC_ASSERT(offsetof(BlockParams, pce_list) == 8, "BlockParams.pce_list");
AACD_STATIC_ASSERT(offsetof(BlockParams, channel_config) == 16, "BlockParams.channel_config");
AACD_STATIC_ASSERT(offsetof(BlockParams, sample_rate_index) == 20, "BlockParams.sample_rate_index");
AACD_STATIC_ASSERT(offsetof(BlockParams, stream_flag) == 24, "BlockParams.stream_flag");
AACD_STATIC_ASSERT(offsetof(BlockParams, bitrate) == 28, "BlockParams.bitrate");
AACD_STATIC_ASSERT(offsetof(BlockParams, buffer_fullness) == 32, "BlockParams.buffer_fullness");
AACD_STATIC_ASSERT(offsetof(BlockParams, protection_absent) == 36, "BlockParams.protection_absent");
AACD_STATIC_ASSERT(offsetof(BlockParams, crc) == 40, "BlockParams.crc");
AACD_STATIC_ASSERT(offsetof(BlockParams, payload_length) == 44, "BlockParams.payload_length");
AACD_STATIC_ASSERT(sizeof(CoreConfig) == 632, "CoreConfig size");
AACD_STATIC_ASSERT(offsetof(CoreConfig, mem_request_count) == 0, "CoreConfig.mem_request_count");
AACD_STATIC_ASSERT(offsetof(CoreConfig, mem_requests) == 8, "CoreConfig.mem_requests");
AACD_STATIC_ASSERT(offsetof(CoreConfig, output_bits) == 208, "CoreConfig.output_bits");
AACD_STATIC_ASSERT(offsetof(CoreConfig, aux_word_ptr) == 216, "CoreConfig.aux_word_ptr");
AACD_STATIC_ASSERT(offsetof(CoreConfig, block_params) == 224, "CoreConfig.block_params");
AACD_STATIC_ASSERT(offsetof(CoreConfig, adts_header_flag) == 376, "CoreConfig.adts_header_flag");
AACD_STATIC_ASSERT(offsetof(CoreConfig, decode_info) == 464, "CoreConfig.decode_info");

#endif /* AACD_CORE_H */
