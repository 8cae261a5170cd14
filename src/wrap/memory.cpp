/*
 * Routes allocation and release through the host callbacks held in the instance.
 */
#include "instance.h"

extern "C" void *aacd_malloc(DecoderInstance *inst, uint64_t size)
{
    return inst->mem_ops.Malloc ? inst->mem_ops.Malloc(size) : nullptr;
}

extern "C" void aacd_free(DecoderInstance *inst, void *block)
{
    // A null block never reaches the host's Free.
    if (block != nullptr && inst->mem_ops.Free != nullptr)
        inst->mem_ops.Free(block);
}
