// SPDX-License-Identifier: GPL-2.0-or-later
// The unit tests' fixture: a fresh test core and logging host memory per
// test, the instance it creates deleted at the end, and a check then that
// every block obtained was returned once. Test support only.
#ifndef AACD_TEST_WRAP_TEST_H
#define AACD_TEST_WRAP_TEST_H

#include <gtest/gtest.h>

#include "host_memory.h"
#include "host_view.h"
#include "test_core.h"
#include "instance.h"

class WrapTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        testcore::reset();
        hostmem::reset();
    }
    void TearDown() override
    {
        if (inst_ != nullptr)
            AACDecDelete(inst_);
        EXPECT_EQ(hostmem::live_blocks(), 0u) << "blocks leaked";
        EXPECT_EQ(hostmem::bad_frees(), 0) << "a block was returned that was not obtained";
    }
    DecoderInstance *create()
    {
        inst_ = AACDecCreate(hostmem::ops());
        return inst_;
    }
    // Deletes the fixture's instance now (for tests that look at the frees).
    void destroy()
    {
        ASSERT_EQ(AACDecDelete(inst_), STATUS_OK);
        inst_ = nullptr;
    }
    DecoderInstance *inst_ = nullptr;
};

#endif
