#pragma once

#include "devices/chip_layout/mifare_layout.h"

#include <QString>

#include <gtest/gtest.h>

namespace vantix::devices::test {

// Every test starts and ends with no chip layout open and no key lines.
class ChipLayoutTest : public ::testing::Test
{
protected:
    void SetUp() override { reset(); }
    void TearDown() override { reset(); }

    static void reset()
    {
        CloseMifareLayout();
        MifareLayoutKeys().clear();
    }

    // Opens a layout whose root holds body.
    static void openLayout(const QString &body)
    {
        ASSERT_TRUE(OpenMifareLayout({}, QStringLiteral("<?xml version=\"1.0\" encoding=\"UTF-8\"?>"
                                                        "<mifarelayout>%1</mifarelayout>")
                                             .arg(body)));
    }
};

// A sector with valid transport keys and access bits plus body.
inline QString TransportSector(const QString &num, const QString &body = {})
{
    return QStringLiteral(
               "<Sector Num=\"%1\" KeyA=\"FFFFFFFFFFFF\" AC=\"FF078069\" KeyB=\"FFFFFFFFFFFF\">%2</Sector>")
        .arg(num, body);
}

} // namespace vantix::devices::test
