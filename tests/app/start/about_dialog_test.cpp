/*
 * Tests the about box. Memory is given in whole megabytes with the Swedish thousands separator,
 * and the workstation text is four CRLF-joined lines. The dialog fills its labels, falls back to
 * built-in web and mail addresses when given empty ones, hides the customer panel without a
 * customer line, recolours its link on hover, and shows the workstation text as one message.
 */
#include "app/start/about_dialog.h"
#include "foundation/format_settings.h"
#include "foundation/messages/message_sink.h"
#include "foundation/controls/panel_controls.h"

#include <QLabel>
#include <QTest>

#include <gtest/gtest.h>

using namespace vantix;
using namespace vantix::app;

namespace {

TEST(AboutBox, MemoryIsShownInWholeMegabytes)
{
    ScopedFormat swedish(FormatSettings::Swedish());
    const QChar space = FormatSettings::Swedish().thousandSeparator;
    // 64 << 30 bytes is 65536 MB.
    EXPECT_EQ(MemoryMegabytesText(qint64(64) << 30), QString("65") + space + "536 MB");
    // 5 GiB plus 1048575 bytes is one byte short of another megabyte. It gives 5120, so the
    // remainder is dropped, not rounded.
    EXPECT_EQ(MemoryMegabytesText((qint64(5) << 30) + 1048575), QString("5") + space + "120 MB");
    // Anything under one megabyte shows as 0, while a negative amount gives empty text.
    EXPECT_EQ(MemoryMegabytesText(1048575), "0 MB");
    EXPECT_EQ(MemoryMegabytesText(-1), "");
}

TEST(AboutBox, WorkstationInformation)
{
    EXPECT_EQ(WorkstationInfoText("eva", "OFFICE", "pc1", "10.0.0.5"),
              "Username: eva\r\nDomain: OFFICE\r\nMachine: pc1\r\nLocalIP: 10.0.0.5");
    const QString ip = LocalIPv4Address();
    // The machine may have no IPv4 address, so only an empty result or a dotted four-part one is
    // required.
    EXPECT_TRUE(ip.isEmpty() || ip.count('.') == 3) << qPrintable(ip);
}

TEST(AboutBox, TextsLinksAndTheCustomerPanel)
{
    ScriptedMessages messages;
    AboutDialog with("www.kund.se", "", "1.08", "Support: 08-123", {}, "1234 - Kund AB", qint64(8) << 30);
    EXPECT_EQ(with.versionLabel()->text(), "Version: 1.08");
    EXPECT_EQ(with.webLink()->text(), "www.kund.se");
    EXPECT_EQ(with.mailLink()->text(), kDefaultAboutMail);
    EXPECT_EQ(with.infoLabel()->text(), "Support: 08-123");
    EXPECT_EQ(with.customerLabel()->text(), "1234 - Kund AB");
    EXPECT_FALSE(with.customerPanel()->isHidden());
    // 8 GiB is 8192 MB. Only the tail is compared because the thousands separator comes from the
    // current format.
    EXPECT_TRUE(with.memoryLabel()->text().endsWith("192 MB"));

    AboutDialog without("", "", "1.08", "", {}, "", -1);
    EXPECT_EQ(without.webLink()->text(), kDefaultAboutWeb);
    EXPECT_TRUE(without.customerPanel()->isHidden());
    // Without a customer line the panel is hidden and the dialog asks for less height.
    EXPECT_LT(without.sizeHint().height(), with.sizeHint().height());

    // The link turns blue under the pointer and navy again after.
    emit with.webLink()->mouseEnter(with.webLink());
    EXPECT_EQ(with.webLink()->palette().color(QPalette::WindowText), QColor(Qt::blue));
    emit with.webLink()->mouseLeave(with.webLink());
    EXPECT_EQ(with.webLink()->palette().color(QPalette::WindowText), QColor(Qt::darkBlue));

    with.showWorkstationInfo();
    ASSERT_EQ(messages.shown().size(), 1u);
    EXPECT_TRUE(messages.lastText().startsWith("Username: "));
    // Three CRLF pairs mean the message holds the four lines WorkstationInfoText builds.
    EXPECT_EQ(messages.lastText().count("\r\n"), 3);
}

} // namespace
