#pragma once

#include <QString>

namespace vantix::test {
class TempDir;
class TestDatabase;
} // namespace vantix::test

namespace vantix::bench {

// Fills the test database with `cards` generated cards (a person each, the
// demo's layout) and makes a demo program folder in `folder` whose project
// "Demo" works on that database, named as the program folder of the window
// the benchmark starts next. False, with the reason printed under
// `engineName`, where a step fails.
bool MakeDemoInstallationOn(const test::TestDatabase &db, int cards, const test::TempDir &folder,
                            const char *engineName);

} // namespace vantix::bench
