#include <QApplication>
#include <gtest/gtest.h>

#include <cstdio>

// Every test binary runs inside one QApplication on the offscreen platform,
// so widget and painter tests need no display.
int main(int argc, char **argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    testing::InitGoogleTest(&argc, argv);
    QApplication app(argc, argv);
    const int result = RUN_ALL_TESTS();
    // ctest runs a suite per process and reports it skipped on this line
    // only: a suite with a passing or failing case is not.
    const testing::UnitTest &run = *testing::UnitTest::GetInstance();
    if (run.test_to_run_count() > 0 && run.skipped_test_count() == run.test_to_run_count())
        std::printf("Every test of this run was skipped\n");
    return result;
}
