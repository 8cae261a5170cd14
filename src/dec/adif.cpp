// SPDX-License-Identifier: LGPL-2.1-or-later
#include "adif.h"

#include <string.h>


// Channel arrangements the core decodes: AAC LC, and the element counts
// the host header states (AACD_ADIF_MAX_*_ELEMENTS).
static const int32_t kProfileLc = 1;
// The index is a 4-bit field, so it can hold 0 to 15; 12 to 15 are refused.
static const int32_t kMaxSamplingIndex = 11;
static const int32_t kMaxFront = AACD_ADIF_MAX_FRONT_ELEMENTS;
static const int32_t kMaxSide = AACD_ADIF_MAX_SIDE_ELEMENTS;
static const int32_t kMaxBack = AACD_ADIF_MAX_BACK_ELEMENTS;
static const int32_t kMaxLfe = AACD_ADIF_MAX_LFE_ELEMENTS;
static const int32_t kMaxCc = AACD_ADIF_MAX_COUPLING_ELEMENTS;

// The widest field read through here is 23 bits, so the cast to signed cannot yield a negative
// number.
static inline int32_t read_field(BitReader *reader, int32_t *bits_read, int32_t n)
{
    return static_cast<int32_t>(bs_read_bits(reader, bits_read, n));
}

// The caller must have stored list->count first. Entries from count onward are left as they were.
extern "C" void get_ele_list(BitReader *reader, int32_t *bits_read, ElementList *list, int32_t with_flag)
{
    // The count comes from the record; never run past its 16 entries.
    int32_t count = list->count;
    if (count < 0)
        count = 0;
    if (count > AACD_MAX_ELEMENTS)
        count = AACD_MAX_ELEMENTS;
    for (int32_t i = 0; i < count; ++i) {
        // The flag bit comes before the tag, so an entry takes 5 bits with flags and 4 without; a
        // list without flags stores 0.
        list->flag[i] = with_flag != 0 ? read_field(reader, bits_read, 1) : 0;
        list->tag[i] = read_field(reader, bits_read, 4);
    }
}

// When the presence bit is 0, value and pseudo_surround are not written, so they keep what the
// record held before the call: zero for records cleared by get_adif_header.
static void read_mixdown(BitReader *reader, int32_t *bits_read, MixdownEntry *entry, int32_t value_bits,
                         int32_t with_pseudo_surround)
{
    entry->present = read_field(reader, bits_read, 1);
    if (entry->present == 0)
        return;
    entry->value = read_field(reader, bits_read, value_bits);
    if (with_pseudo_surround != 0)
        entry->pseudo_surround = read_field(reader, bits_read, 1);
}

// Each limit is tested right after its field: reading stops at the first
// refused field, with the fields before it already stored.
extern "C" int32_t get_prog_config(BitReader *reader, int32_t *bits_read, PceRecord *record)
{
    record->element_instance_tag = read_field(reader, bits_read, 4);
    record->profile = read_field(reader, bits_read, 2);
    if (record->profile != kProfileLc)
        return -1;
    record->sample_rate_index = read_field(reader, bits_read, 4);
    if (record->sample_rate_index > kMaxSamplingIndex)
        return -1;
    record->front_elements.count = read_field(reader, bits_read, 4);
    if (record->front_elements.count > kMaxFront)
        return -1;
    record->side_elements.count = read_field(reader, bits_read, 4);
    if (record->side_elements.count > kMaxSide)
        return -1;
    record->back_elements.count = read_field(reader, bits_read, 4);
    if (record->back_elements.count > kMaxBack)
        return -1;
    record->lfe_elements.count = read_field(reader, bits_read, 2);
    if (record->lfe_elements.count > kMaxLfe)
        return -1;
    // Three bits give at most 7 data elements, which fits the 16-entry list, so this count needs
    // no limit test.
    record->data_elements.count = read_field(reader, bits_read, 3);
    record->cc_elements.count = read_field(reader, bits_read, 4);
    if (record->cc_elements.count > kMaxCc)
        return -1;

    read_mixdown(reader, bits_read, &record->mono_mixdown, 4, 0);
    read_mixdown(reader, bits_read, &record->stereo_mixdown, 4, 0);
    // The matrix entry differs from the other two: a present one takes 1 + 2 + 1 = 4 bits, against
    // 1 + 4 = 5 for mono or stereo.
    read_mixdown(reader, bits_read, &record->matrix_mixdown, 2, 1);

    // The lists follow in the same order as their counts, and each is sized by the count stored
    // above. Changing the order or a flag argument would shift every later field.
    get_ele_list(reader, bits_read, &record->front_elements, 1);
    get_ele_list(reader, bits_read, &record->side_elements, 1);
    get_ele_list(reader, bits_read, &record->back_elements, 1);
    get_ele_list(reader, bits_read, &record->lfe_elements, 0);
    get_ele_list(reader, bits_read, &record->data_elements, 0);
    get_ele_list(reader, bits_read, &record->cc_elements, 1);

    // The alignment is to the header's first byte, where the reader started.
    (void)bs_byte_align(reader, bits_read);
    // The comment, 0 to 255 bytes, is read and dropped only to bring the reader to whatever
    // follows this record.
    const int32_t comment_bytes = read_field(reader, bits_read, 8);
    for (int32_t i = 0; i < comment_bytes; ++i)
        (void)read_field(reader, bits_read, 8);
    record->comment = 0;
    return 0;
}

// Returns 1 on success, -1 for a wrong identifier or a refused record, and AACD_ADIF_NO_MEMORY
// when allocation fails. params is written only after every record has parsed, so a failure leaves
// its earlier list in place.
extern "C" int32_t get_adif_header(BitReader *reader, int32_t *bits_read, const MemoryOps *mem_ops, BlockParams *params)
{
    static const uint8_t kAdifId[4] = {'A', 'D', 'I', 'F'};
    bool is_adif = true;
    // The read stands left of the &&, so all 32 bits are consumed even after a mismatch.
    for (int i = 0; i < 4; ++i)
        is_adif = (bs_read_bits(reader, bits_read, 8) == kAdifId[i]) && is_adif;
    if (!is_adif)
        return -1;

    if (bs_read_bits(reader, bits_read, 1) != 0) {
        for (int i = 0; i < 9; ++i) // copyright_id, not kept
            (void)bs_read_bits(reader, bits_read, 8);
    }
    (void)bs_read_bits(reader, bits_read, 1); // original_copy
    (void)bs_read_bits(reader, bits_read, 1); // home
    const int32_t bitstream_type = read_field(reader, bits_read, 1);
    const int32_t bitrate = read_field(reader, bits_read, 23);
    // The field stores the count less one: 0 means 1 record and 15 means 16, so the allocation
    // size is never zero.
    const int32_t count = read_field(reader, bits_read, 4) + 1;

    // Cleared so that the words the stream does not fill are defined.
    const uint64_t size = static_cast<uint64_t>(count) * sizeof(PceRecord);
    PceRecord *records = static_cast<PceRecord *>(mem_ops->Malloc(size));
    if (records == nullptr)
        return AACD_ADIF_NO_MEMORY;
    memset(records, 0, size);

    for (int32_t i = 0; i < count; ++i) {
        // With bitstream_type 0, a 20-bit fullness value precedes each record and must be taken
        // before get_prog_config starts on the tag.
        records[i].buffer_fullness = bitstream_type == 0 ? read_field(reader, bits_read, 20) : 0;
        if (get_prog_config(reader, bits_read, &records[i]) != 0) {
            // One refused record discards the whole new array, including records already parsed.
            mem_ops->Free(records);
            return -1;
        }
    }
    (void)bs_byte_align(reader, bits_read);

    // A header read again replaces the earlier array rather than leak it.
    if (params->pce_list != nullptr)
        mem_ops->Free(params->pce_list);
    params->pce_count = count;
    // Ownership of the array passes to params here; a later header releases it through
    // mem_ops->Free, so it must come from the matching Malloc.
    params->pce_list = records;
    params->stream_flag = bitstream_type;
    params->bitrate = bitrate;
    params->protection_absent = 0;
    return 1;
}
