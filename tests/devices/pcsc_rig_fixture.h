#pragma once

#include "devices/pcsc/pcsc_api.h"
#include "devices/pcsc/pcsc_reader.h"
#include "tests/common/program_folder_guard.h"
#include "tests/common/temp_dir.h"
#include "tests/devices/pcsc_rig.h"

#include <gtest/gtest.h>

namespace vantix::devices::testing {

// Hands the reader layer back as a test found it: no status thread, no
// card connection, no context.
inline void ReleaseReaderLayer()
{
    pcscStatusStop();
    pcscDisconnect(kLeaveCard);
    pcscReleaseContext();
}

// A test on a virtual reader of the rig, in a program folder of its own
// (the program INI file, the trace file). Skips without the rig, fails when
// the rig is expected but not usable.
class RigTest : public ::testing::Test
{
protected:
    void SetUp() override { VANTIX_REQUIRE_PCSC_RIG(rig); }
    void TearDown() override { ReleaseReaderLayer(); }

    // The card on the reader and connected, as the chip operations find it.
    void connectCard()
    {
        ASSERT_TRUE(rig.insert());
        ASSERT_TRUE(pcscEstablishContext()) << PcscLastError().toStdString();
        ASSERT_TRUE(pcscConnect(rig.readerName(), kShareShared, kProtocolT0 | kProtocolT1))
            << PcscLastError().toStdString();
        rig.card().clearCommands();
    }

    ::vantix::test::TempDir folder;
    ::vantix::test::ProgramFolderGuard programFolder{folder.path()};
    PcscRig rig;
};

} // namespace vantix::devices::testing
