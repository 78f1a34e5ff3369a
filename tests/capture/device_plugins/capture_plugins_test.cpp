/*
 * Checks the capture plug-in loader against test libraries under VANTIX_CAPTURE_PLUGIN_DIR, in the
 * folders "all", "jpeg" and "pinned". The fixture sets environment variables that choose the test
 * camera's angle, errors and pad registration failures, and that tell the libraries where to log.
 * It resets the shared CapturePlugins state, points the program folder at the temporary folder,
 * and collects shown messages. Each test compares the logged calls with an exact sequence, so the
 * order of loading, language, rights, picture and disconnect calls is part of what is checked.
 * TearDown unloads all four plug-ins.
 */
#include "capture/device_plugins/capture_plugins.h"
#include "capture/settings/capture_settings.h"
#include "capture/devices/device_backends.h"
#include "foundation/system/app_folders.h"
#include "foundation/messages/message_sink.h"
#include "tests/common/program_folder_guard.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace vantix::capture {
namespace {

// Folder names are appended to this directly, so the value must end with a separator.
const QString kPlugins = QStringLiteral(VANTIX_CAPTURE_PLUGIN_DIR);
const QRgb kPluginRed = 0xFF0000;
const QRgb kPluginBlue = 0x0000FF;

// The test plug-ins write their pictures and a line per call into a
// temporary folder; every plug-in is let go of after each test.
class CapturePluginsTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(m_folder.isValid());
        // calls() reads this log back.
        qputenv("VANTIX_TEST_CALL_LOG", m_folder.filePath("calls.txt").toUtf8());
        qputenv("VANTIX_TEST_PICTURE_DIR", m_folder.path().toUtf8());
        // Environment variables last for the whole process, so values set by an earlier test are
        // removed here.
        for (const char *name : {"VANTIX_TEST_CAMERA_ANGLE", "VANTIX_TEST_CAMERA_ERROR", "VANTIX_TEST_PAD_REGISTER"})
            qunsetenv(name);
        // Clears the found flags and the EOS settings text shared between tests.
        CapturePlugins() = CapturePluginState();
    }
    void TearDown() override
    {
        // Return values are ignored here, since several tests leave a plug-in already unloaded.
        UnloadCanonPlugin();
        UnloadCanonPrPlugin();
        UnloadCanonEosPlugin();
        UnloadEPadPlugin();
    }

    QStringList calls() const
    {
        QFile file(m_folder.filePath("calls.txt"));
        if (!file.open(QIODevice::ReadOnly))
            return {};
        // A missing log means no calls. SkipEmptyParts drops the empty entry after the final
        // newline.
        return QString::fromUtf8(file.readAll()).split('\n', Qt::SkipEmptyParts);
    }
    QString path(const QString &name) const { return m_folder.filePath(name); }

    QTemporaryDir m_folder;
    // Declared after m_folder, so m_folder is built before its path is taken here.
    test::ProgramFolderGuard m_programFolder{m_folder.path()};
    // Records messages instead of showing them, so the tests can check whether one was shown.
    ScriptedMessages m_messages;
};

QRgb Pixel(const QImage &image, int x, int y)
{
    return image.pixel(x, y) & 0xFFFFFF;
}

TEST_F(CapturePluginsTest, InitFindsEachLibraryInTheFolderAndSetsItsFlag)
{
    // Each Init returns true and sets its flag when its library is in the folder.
    const QString all = kPlugins + "all";
    EXPECT_TRUE(InitCanonPlugin(all));
    EXPECT_TRUE(InitCanonPrPlugin(all));
    EXPECT_TRUE(InitCanonEosPlugin(all));
    EXPECT_TRUE(InitEPadPlugin(all));
    const CapturePluginState &state = CapturePlugins();
    EXPECT_TRUE(state.CanonPluginFound && state.CanonPrPluginFound && state.CanonEosPluginFound &&
                state.EPadPluginFound);

    // A failed Init clears a flag that was set before, not only returns false.
    const QString empty = path("none");
    EXPECT_FALSE(InitCanonPlugin(empty));
    EXPECT_FALSE(InitCanonEosPlugin(empty));
    EXPECT_FALSE(InitEPadPlugin(empty));
    EXPECT_FALSE(CapturePlugins().CanonPluginFound || CapturePlugins().CanonEosPluginFound ||
                 CapturePlugins().EPadPluginFound);
}

TEST_F(CapturePluginsTest, UnloadWithNothingLoadedIsFalseButTrueForEos)
{
    // With nothing loaded, only the EOS unload reports true.
    EXPECT_FALSE(UnloadCanonPlugin());
    EXPECT_FALSE(UnloadCanonPrPlugin());
    EXPECT_FALSE(UnloadEPadPlugin());
    EXPECT_TRUE(UnloadCanonEosPlugin());
}

TEST(CapturePluginAngles, ThePluginsAngleLessTheCaptureAngleOrTheCaptureAngle)
{
    struct Case
    {
        const char *pluginAngle;
        int captureAngle;
        bool zeroMeansNone;
        int expected;
    };
    // An empty or unreadable plug-in angle, or 0 when zeroMeansNone is true, gives the capture
    // angle. Otherwise the result is the difference: 90 - 180 gives 270 and 180 - 270 gives 270,
    // while 300 - 0 comes out as -60.
    const Case cases[] = {
        {"90", 0, false, 90},   {"90", 180, false, 270}, {"90", 90, false, 0},  {"0", 90, false, 270},
        {"", 180, false, 180},  {"x", 90, false, 90},    {"0", 90, true, 90},   {"", 270, true, 270},
        {"180", 270, true, 270}, {"0", 0, false, 0},      {"300", 0, false, -60},
    };
    for (const Case &c : cases)
        EXPECT_EQ(PluginPictureAngle(c.pluginAngle, c.captureAngle, c.zeroMeansNone), c.expected)
            << c.pluginAngle << " " << c.captureAngle;
}

TEST_F(CapturePluginsTest, CanonPictureComesWithItsAngleAndTheIniBesideTheLibrary)
{
    qputenv("VANTIX_TEST_CAMERA_ANGLE", "90");
    ASSERT_TRUE(InitCanonPlugin(kPlugins + "all"));
    // The reply is the picture path and the camera's angle, separated by a tab.
    const QStringList reply = GetCanonImage().split('\t');
    ASSERT_EQ(reply.size(), 2);
    EXPECT_EQ(reply[1], "90");
    QImage picture;
    // 90 less a capture angle of 0 turns the picture a quarter, to 30 x 40.
    ASSERT_TRUE(LoadPluginPicture(reply[0], PluginPictureAngle(reply[1], 0, false), picture));
    // Turned a quarter: the red left half is now on top.
    ASSERT_EQ(picture.size(), QSize(30, 40));
    EXPECT_EQ(Pixel(picture, 15, 5), kPluginRed);
    EXPECT_EQ(Pixel(picture, 15, 35), kPluginBlue);

    EXPECT_TRUE(UnloadCanonPlugin());
    // ConnectInit receives the ini file in the library's own folder; the unload ends with
    // DisConnect.
    EXPECT_EQ(calls(), QStringList({"ConnectInit|" + QDir(kPlugins + "all").filePath("kvPlugin_Canon.ini"),
                                    "GetImageEx|", "DisConnect|"}));
}

TEST_F(CapturePluginsTest, AStillFromAPluginIsTurnedByItsOwnAngleOrTheCaptureAngle)
{
    ASSERT_TRUE(InitCanonPlugin(kPlugins + "all"));
    ASSERT_TRUE(InitCanonEosPlugin(kPlugins + "all"));
    StillRequest request;
    request.angle = 90;
    QImage picture;
    // The Canon reports 90 with a capture angle of 90: not turned.
    qputenv("VANTIX_TEST_CAMERA_ANGLE", "90");
    request.method = MethodCanonCd;
    ASSERT_TRUE(AcquirePluginStill(request, picture));
    EXPECT_EQ(picture.size(), QSize(40, 30));
    // EOS with "Angle" 0, or none: the capture angle.
    request.method = MethodCanonEos;
    for (const char *angle : {"0", ""}) {
        qputenv("VANTIX_TEST_CAMERA_ANGLE", angle);
        picture = QImage();
        ASSERT_TRUE(AcquirePluginStill(request, picture));
        EXPECT_EQ(picture.size(), QSize(30, 40)) << angle;
    }
    // A reply naming no existing file gives no picture.
    QFile::remove(path("camera.bmp"));
    // A folder now sits at the picture's path, so no picture can be read from it.
    ASSERT_TRUE(QDir().mkpath(path("camera.bmp")));
    picture = QImage();
    EXPECT_FALSE(AcquirePluginStill(request, picture));
    EXPECT_TRUE(picture.isNull());
}

TEST_F(CapturePluginsTest, CanonErrorOnConnectGivesNoPictureAndTriesAgainNextTime)
{
    // Connecting fails while this is set.
    qputenv("VANTIX_TEST_CAMERA_ERROR", "no camera");
    ASSERT_TRUE(InitCanonPlugin(kPlugins + "all"));
    // A failed connect gives an empty reply and shows no message.
    EXPECT_EQ(GetCanonImage(), "");
    qunsetenv("VANTIX_TEST_CAMERA_ERROR");
    EXPECT_FALSE(GetCanonImage().isEmpty());
    EXPECT_TRUE(m_messages.shown().empty());
    const QStringList seen = calls();
    // The failed call never reached GetImageEx, and the next call connects again before asking for
    // the picture.
    ASSERT_EQ(seen.size(), 3);
    EXPECT_TRUE(seen[0].startsWith("ConnectInit|") && seen[1].startsWith("ConnectInit|"));
    EXPECT_EQ(seen[2], "GetImageEx|");
    QImage missing;
    // A missing file gives false.
    EXPECT_FALSE(LoadPluginPicture(path("nothing.bmp"), 0, missing));
}

TEST_F(CapturePluginsTest, CanonPrAsksTheAutomaticVariantAndItsSettings)
{
    ASSERT_TRUE(InitCanonPrPlugin(kPlugins + "all"));
    // true asks for the automatic variant, GetImageExAuto.
    EXPECT_FALSE(GetCanonPrImage(true).isEmpty());
    EXPECT_EQ(ShowCanonPrSettings(), "settings shown");
    const QStringList seen = calls();
    ASSERT_EQ(seen.size(), 4);
    // Language is sent before connecting, even when none is loaded.
    EXPECT_EQ(seen[0], "Language|(none)"); // no language loaded
    EXPECT_TRUE(seen[1].startsWith("ConnectInit|"));
    EXPECT_EQ(seen.mid(2), QStringList({"GetImageExAuto|", "GetImageExSettings|"}));
}

TEST_F(CapturePluginsTest, CanonPrHelperWritesItsPictureIntoAPrivateTemporaryFolder)
{
    const QString folder = path("helper");
    ASSERT_TRUE(QDir().mkpath(folder));
    // An executable script named like the helper. It writes temp.jpg into its TMPDIR and records
    // which TMPDIR it was given.
    const QString helper = folder + "/kvPlugin_CanonPR_CL";
    QFile script(helper);
    ASSERT_TRUE(script.open(QIODevice::WriteOnly));
    script.write("#!/bin/sh\nprintf 'jpeg' > \"$TMPDIR/temp.jpg\"\necho \"$TMPDIR\" > \"" + path("tmpdir.txt").toUtf8()
                 + "\"\n");
    script.close();
    script.setPermissions(script.permissions() | QFile::ExeOwner);
    // The folder holds no library, so the return value is not checked; the reply must come from
    // the helper.
    InitCanonPrPlugin(folder);

    const QString reply = GetCanonPrImage(false);
    ASSERT_FALSE(reply.isEmpty());
    EXPECT_EQ(QFileInfo(reply).fileName(), "temp.jpg");
    QFile used(path("tmpdir.txt"));
    ASSERT_TRUE(used.open(QIODevice::ReadOnly));
    const QString tmpdir = QString::fromUtf8(used.readAll()).trimmed();
    // The reply lies in the TMPDIR the helper was given, not in the system temporary folder.
    EXPECT_EQ(QFileInfo(reply).absolutePath(), QFileInfo(tmpdir).absoluteFilePath());
    EXPECT_NE(QDir(tmpdir), QDir(QDir::tempPath()));
    QFile picture(reply);
    ASSERT_TRUE(picture.open(QIODevice::ReadOnly));
    EXPECT_EQ(picture.readAll(), "jpeg");
}

TEST_F(CapturePluginsTest, EosFirstRequestSendsLanguageThenRightsThenThePicture)
{
    qputenv("VANTIX_TEST_CAMERA_ANGLE", "180");
    ASSERT_TRUE(InitCanonEosPlugin(kPlugins + "all"));
    // Set before the first request, so it is what the rights call (6) sends.
    CapturePlugins().CanonEosSettings = "CanSettings=0";
    QString data;
    ASSERT_TRUE(GetCanonEosImage(data, false, false));
    // The second request sends only the picture call (1); language and rights go once per load.
    ASSERT_TRUE(GetCanonEosImage(data, false, false));
    EXPECT_TRUE(data.contains("\tAngle=180"));
    EXPECT_TRUE(UnloadCanonEosPlugin());
    // 5 is language, 6 rights, 1 each picture, and 9 is sent on unload.
    EXPECT_EQ(calls(), QStringList({"5|", "6|CanSettings=0", "1|", "1|", "9|"}));
}

TEST_F(CapturePluginsTest, EosUserWithTheSettingsRightIsSentNoRights)
{
    ASSERT_TRUE(InitCanonEosPlugin(kPlugins + "all"));
    EXPECT_TRUE(ShowCanonEosSettings(false));
    QString data;
    // When the third argument is true, no rights call (6) is sent; the log holds only 5, 2 and 11.
    EXPECT_TRUE(GetCanonEosImage(data, true, true));
    EXPECT_EQ(calls(), QStringList({"5|", "2|", "11|"}));
}

TEST_F(CapturePluginsTest, EosFailureShowsThePluginsTextUnlessQuiet)
{
    qputenv("VANTIX_TEST_CAMERA_ERROR", "Camera busy");
    ASSERT_TRUE(InitCanonEosPlugin(kPlugins + "all"));
    QString data;
    // true keeps the failure quiet. data is left empty and the plug-in's text is kept as the last
    // error.
    EXPECT_FALSE(GetCanonEosImage(data, true, false));
    EXPECT_TRUE(data.isEmpty());
    EXPECT_EQ(CanonEosLastError(), "Camera busy");
    EXPECT_TRUE(m_messages.shown().empty());
    // With false, the same failure shows the plug-in's text once.
    EXPECT_FALSE(GetCanonEosImage(data, false, false));
    ASSERT_EQ(m_messages.shown().size(), 1u);
    EXPECT_EQ(m_messages.shown()[0].text, "Camera busy");
}

TEST_F(CapturePluginsTest, EosMissingLibraryIsStoredAsTheLastErrorWithoutAMessage)
{
    // Init's result is not checked; the failure shows up on the first request.
    InitCanonEosPlugin(path("none"));
    QString data;
    EXPECT_FALSE(GetCanonEosImage(data, false, false));
    EXPECT_TRUE(CanonEosLastError().startsWith("Failed to load "));
    EXPECT_TRUE(m_messages.shown().empty());
}

TEST_F(CapturePluginsTest, EosUnloadThatFailsGivesFalseAndTheNextLoadStillWorks)
{
    ASSERT_TRUE(InitCanonEosPlugin(kPlugins + "pinned"));
    QString data;
    // The pinned library keeps itself loaded after its first use, so unloading it fails.
    ASSERT_TRUE(GetCanonEosImage(data, true, false)); // from now on it holds itself
    EXPECT_FALSE(UnloadCanonEosPlugin());
    EXPECT_TRUE(m_messages.shown().empty());
    // The next request loads it again, so language (5) is sent a second time before the picture.
    ASSERT_TRUE(GetCanonEosImage(data, true, false));
    EXPECT_TRUE(data.startsWith("fil="));
    EXPECT_EQ(calls(), QStringList({"5|", "1|", "9|", "5|", "1|"}));
}

TEST_F(CapturePluginsTest, PadSignatureArrivesAsBmpOrJpegDecodedInMemory)
{
    // "all" sends the signature as a BMP stream and "jpeg" as JPEG data. Each is decoded from
    // memory and freed with FreeImageData, and no im.jpg file is left behind.
    for (const char *folder : {"all", "jpeg"}) {
        SCOPED_TRACE(folder);
        ASSERT_TRUE(InitEPadPlugin(kPlugins + folder));
        QImage signature;
        ASSERT_TRUE(GetPadSignature(signature));
        EXPECT_EQ(signature.size(), QSize(40, 30));
        EXPECT_FALSE(signature.hasAlphaChannel());
        // JPEG is lossy, so red on the left and blue on the right are checked within a tolerance
        // of 24.
        EXPECT_LT(qAbs(qRed(Pixel(signature, 5, 15)) - 255) + qBlue(Pixel(signature, 5, 15)), 24);
        EXPECT_LT(qAbs(qBlue(Pixel(signature, 35, 15)) - 255) + qRed(Pixel(signature, 35, 15)), 24);
        EXPECT_TRUE(UnloadEPadPlugin());
    }
    EXPECT_EQ(calls(), QStringList({"1|", "GetSignatureStream|bmp", "FreeImageData|", "1|",
                                    "CreateSignatureAsJpegData|", "FreeImageData|"}));
    EXPECT_FALSE(QFileInfo::exists(path("im.jpg")));
}

TEST_F(CapturePluginsTest, PadRegistrationFailureIsToldAndTheNextUseTriesAgain)
{
    // Both named files fail to register.
    qputenv("VANTIX_TEST_PAD_REGISTER", "esW25COM.ocx\tIePadEnum.dll");
    ASSERT_TRUE(InitEPadPlugin(kPlugins + "all"));
    QImage signature;
    EXPECT_FALSE(GetPadSignature(signature));
    ASSERT_EQ(m_messages.shown().size(), 1u);
    // The names are joined with ", " inside quotes.
    EXPECT_EQ(m_messages.shown()[0].text, "Failed to register \"esW25COM.ocx, IePadEnum.dll\"");
    EXPECT_FALSE(UnloadEPadPlugin()); // it was let go of already

    qunsetenv("VANTIX_TEST_PAD_REGISTER");
    // Once the variable is cleared, registration is tried again and the signature arrives.
    EXPECT_TRUE(GetPadSignature(signature));
    EXPECT_FALSE(signature.isNull());
}

TEST_F(CapturePluginsTest, PadVersionAndSettingsGoThroughTheLibrary)
{
    ASSERT_TRUE(InitEPadPlugin(kPlugins + "all"));
    // Display=1 goes with code 99, and no registration call (1) comes before it.
    EXPECT_EQ(GetPadVersionInfo(true), "Version=2.01");
    // Both calls return 1. Only the first registers; the second gets back what the first window
    // left.
    EXPECT_EQ(ShowPadSettings(), 1);
    EXPECT_EQ(ShowPadSettings(), 1);
    // Version without registration; the settings register first and get
    // back what the window left in them.
    EXPECT_EQ(calls(), QStringList({"99|Display=1", "1|", "Settings|0 ", "Settings|0 seen;"}));
}

} // namespace
} // namespace vantix::capture
