// Frame decode driver. Placeholder until the pipeline lands: takes nothing.
#include "instance.h"

extern "C" StatusCode AACDecFrameDecode(DecoderInstance *inst, const uint8_t *input,
                                        uint32_t input_length, uint32_t *input_offset,
                                        uint8_t **pcm_buffer, uint32_t *pcm_bytes)
{
    (void)input;
    (void)input_length;
    (void)input_offset;
    (void)pcm_buffer;
    (void)pcm_bytes;
    if (inst == nullptr)
        return STATUS_BAD_PARAMETER;
    return STATUS_BAD_PARAMETER;
}
