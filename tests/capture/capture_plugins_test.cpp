#include "capture/capture_plugins.h"

#include <gtest/gtest.h>

namespace vantix::capture {
namespace {

// No capture plug-in can be loaded here: each entry says so, and nothing
// counts as found until the plug-in search sets the flags.
TEST(CapturePlugins, EveryEntryAnswersFalseAndNothingIsFound)
{
    const QString folder = QStringLiteral("/nonexistent/plugins/");
    EXPECT_FALSE(InitCanonPlugin(folder));
    EXPECT_FALSE(InitCanonPrPlugin(folder));
    EXPECT_FALSE(InitCanonEosPlugin(folder));
    EXPECT_FALSE(InitEPadPlugin(folder));
    EXPECT_FALSE(UnloadCanonPlugin());
    EXPECT_FALSE(UnloadCanonPrPlugin());
    EXPECT_FALSE(UnloadCanonEosPlugin());
    EXPECT_FALSE(UnloadEPadPlugin());
    const CapturePluginState &state = CapturePlugins();
    EXPECT_FALSE(state.CanonPluginFound || state.CanonPrPluginFound || state.CanonEosPluginFound ||
                 state.EPadPluginFound);
    EXPECT_TRUE(state.CanonEosSettings.isEmpty());
}

} // namespace
} // namespace vantix::capture
