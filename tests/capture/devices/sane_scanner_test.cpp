/*
 * Runs the SANE scanning functions against SANE's own test backend. Each test first calls
 * configure(), which rewrites the shared configuration folder and points SANE_CONFIG_DIR at it.
 * ScanWithSane then returns a status, 0 on success, and fills the picture. AcquireScannerStill
 * turns a failure into one shown message.
 */
#include "capture/adjust/adjust_engine.h"
#include "capture/devices/device_backends.h"
#include "capture/devices/sane_scanner.h"
#include "foundation/messages/message_sink.h"

#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace vantix::capture {
namespace {

// SANE's "test" scanner, switched on by a configuration folder of our own:
// it delivers real pictures through the whole SANE stack. SANE reads the
// folder's name once per process, so every test rewrites the same folder.
QTemporaryDir &ConfigFolder()
{
    // A function-local static: it is made on the first call, shared by every test in the process,
    // and removed when the process ends.
    static QTemporaryDir folder;
    return folder;
}

class SaneScannerTest : public ::testing::Test
{
protected:
    void configure(const QByteArray &settings)
    {
        ASSERT_TRUE(ConfigFolder().isValid());
        write("dll.conf", "test\n");
        // Sets up two devices, test:0 and test:1, scanning a 40 x 50 mm area at 25 dpi. Each
        // test's own lines are added at the end.
        write("test.conf", "number_of_devices 2\nresolution 25\nbr_x 40.0\nbr_y 50.0\ntest-picture \"Color pattern\"\n"
                               + settings);
        qputenv("SANE_CONFIG_DIR", ConfigFolder().path().toUtf8());
    }

    void write(const QString &name, const QByteArray &text)
    {
        QFile file(ConfigFolder().filePath(name));
        // QFile opened WriteOnly truncates, so every write replaces the file's previous contents.
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(text);
    }
};

QRgb scannerRgb(const QImage &image, int x, int y)
{
    // Masks off the alpha byte so that only red, green and blue are compared.
    return image.pixel(x, y) & 0xFFFFFF;
}

QImage Scan(const QString &device)
{
    QImage picture;
    // EXPECT rather than ASSERT lets the caller carry on and check the picture, which stays null
    // after a failed scan.
    EXPECT_EQ(ScanWithSane(device, picture), 0);
    return picture;
}

TEST_F(SaneScannerTest, ListsTheTestScanners)
{
    configure("mode Color\n");
    const QStringList devices = ListSaneDevices();
    EXPECT_TRUE(devices.contains("test:0") && devices.contains("test:1")) << devices.join(",").toStdString();
}

TEST_F(SaneScannerTest, ColourScanInOnePassOrThreePassesGivesTheSamePicture)
{
    configure("mode Color\n");
    const QImage single = Scan("test:0");
    ASSERT_FALSE(single.isNull());
    // 40 mm is 40 / 25.4 × 25 ≈ 39.4 dots and 50 mm is about 49.2, which gives 39 x 49.
    EXPECT_EQ(single.size(), QSize(39, 49)); // 40 x 50 mm at 25 dpi
    EXPECT_GT(CountColours(single), 2);
    EXPECT_EQ(Scan(QString()), single); // the first scanner found

    configure("mode Color\nthree-pass true\n");
    // Three passes must be put together into the very same picture as one pass.
    EXPECT_EQ(Scan("test:0"), single);
}

TEST_F(SaneScannerTest, SixteenBitSamplesKeepTheirHighByte)
{
    // The test scanner's 16-bit colour pattern: after a 4-pixel border, red
    // samples 0x0010, 0x0110, 0x0210 ... in the machine's byte order.
    configure("mode Color\ndepth 16\n");
    const QImage picture = Scan("test:0");
    ASSERT_EQ(picture.size(), QSize(39, 49));
    // At x 10 the sample is the sixth after the border, 0x0610, whose high byte gives red 0x06. At
    // x 20 it is 0x1010, which gives 0x10.
    EXPECT_EQ(scannerRgb(picture, 10, 20), 0x060000u);
    EXPECT_EQ(scannerRgb(picture, 20, 20), 0x100000u);
}

TEST_F(SaneScannerTest, GrayAndLineArtScansAreGrayPictures)
{
    for (const QByteArray &settings : {QByteArray("mode Gray\n"), QByteArray("mode Gray\ndepth 1\n")}) {
        SCOPED_TRACE(settings.toStdString());
        configure(settings);
        const QImage picture = Scan("test:1");
        ASSERT_EQ(picture.size(), QSize(39, 49));
        QImage gray = picture;
        MakeGrayscale(gray);
        // MakeGrayscale leaving the picture unchanged shows that it is already gray. More than one
        // colour shows that it is not blank.
        EXPECT_EQ(gray, picture);
        EXPECT_GT(CountColours(picture), 1);
    }
}

TEST_F(SaneScannerTest, AnUnknownScannerIsToldWithItsSaneCode)
{
    configure("mode Color\n");
    QImage picture;
    const int status = ScanWithSane("test:9", picture);
    EXPECT_GT(status, 0);
    EXPECT_TRUE(picture.isNull());

    ScriptedMessages messages;
    EXPECT_FALSE(AcquireScannerStill("test:9", picture));
    ASSERT_EQ(messages.shown().size(), 1u);
    // The message carries the same status number that ScanWithSane returned.
    EXPECT_TRUE(messages.lastText().contains(" (fel " + QString::number(status) + ")")) << messages.lastText().toStdString();
}

TEST_F(SaneScannerTest, NoScannerAtAllIsToldAsAFailedOpen)
{
    configure("");
    // Written after configure(), so dll.conf names no backend at all.
    write("dll.conf", "");
    QImage picture;
    EXPECT_EQ(ScanWithSane(QString(), picture), kNoScanner);
    ScriptedMessages messages;
    EXPECT_FALSE(AcquireScannerStill(QString(), picture));
    EXPECT_EQ(messages.lastText(), "Misslyckades att öppna twainhanteraren.");
}

} // namespace
} // namespace vantix::capture
