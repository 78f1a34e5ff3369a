#pragma once

#include <QImage>
#include <QString>

// The capture plug-ins (Canon CD, PR and EOS cameras, the ePad signature
// pad): whether the main window's plug-in search found them, the settings
// handed to the EOS plug-in, and their set-up, use and release. Each is a
// shared library ("kvPlugin_Canon.so", "kvPlugin_CanonPR.so",
// "kvPlugin_CanonEOS.so", "kvPlugin_ePad.so") looked for in the folder Init
// is given, else in the program folder, and loaded on first use.
namespace vantix::capture {

struct CapturePluginState
{
    bool CanonPluginFound = false;
    bool CanonPrPluginFound = false;
    bool CanonEosPluginFound = false;
    bool EPadPluginFound = false;
    // Given to the Canon EOS plug-in; its item "CanSettings" with "0" hides
    // the plug-in's own settings.
    QString CanonEosSettings;
};

CapturePluginState &CapturePlugins();

inline constexpr char kCanonPluginFile[] = "kvPlugin_Canon.so";
inline constexpr char kCanonPrPluginFile[] = "kvPlugin_CanonPR.so";
inline constexpr char kCanonPrHelperFile[] = "kvPlugin_CanonPR_CL";
inline constexpr char kCanonEosPluginFile[] = "kvPlugin_CanonEOS.so";
inline constexpr char kEPadPluginFile[] = "kvPlugin_ePad.so";

// Remember the folder (and, for the Canon cameras, the INI file beside the
// library); true, and the plug-in counts as found, when its library lies in
// pluginFolder or the program folder. Nothing is loaded yet.
bool InitCanonPlugin(const QString &pluginFolder);
bool InitCanonPrPlugin(const QString &pluginFolder);
bool InitCanonEosPlugin(const QString &pluginFolder);
bool InitEPadPlugin(const QString &pluginFolder);
// Free the loaded plug-in (the cameras disconnected first). False when the
// system keeps the library loaded (logged; the library is dropped all the
// same, so a later load starts afresh), and for Canon CD, PR and the pad
// when nothing was loaded; EOS with nothing loaded gives true.
bool UnloadCanonPlugin();
bool UnloadCanonPrPlugin();
bool UnloadCanonEosPlugin();
bool UnloadEPadPlugin();

// Canon CD and PR: the reply (the picture file, TAB, its rotation), "" when
// the camera could not be reached. autoImage asks the PR library's automatic
// variant.
QString GetCanonImage();
QString GetCanonPrImage(bool autoImage);
// The PR library's settings window; its reply.
QString ShowCanonPrSettings();

// Canon EOS: data receives the reply ("fil", "Angle"); false on failure,
// with the error shown unless quiet. alternative asks command 11.
bool GetCanonEosImage(QString &data, bool quiet, bool alternative);
bool ShowCanonEosSettings(bool quiet);
QString CanonEosLastError();

// The pad's signature as a 24-bit picture; false when there is none.
bool GetPadSignature(QImage &bitmap);
// The pad library's settings window; 0 when it cannot be loaded.
int ShowPadSettings();
// The pad library's version; display asks it to show its information.
QString GetPadVersionInfo(bool display);

// The rotation to give a camera plug-in's picture: the plug-in's own angle
// (a whole number) less the capture angle, brought into -90..270; without
// one, or with 0 when zeroMeansNone, the capture angle.
int PluginPictureAngle(const QString &pluginAngle, int captureAngle, bool zeroMeansNone);
// Loads file turned by angle; false when it does not exist or cannot be read.
bool LoadPluginPicture(const QString &file, int angle, QImage &picture);

} // namespace vantix::capture
