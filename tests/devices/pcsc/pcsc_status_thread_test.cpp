#include "devices/pcsc/pcsc_reader.h"
#include "tests/devices/pcsc_rig_fixture.h"

#include <QElapsedTimer>
#include <QThread>

#include <mutex>

namespace vantix::devices {
namespace {

using testing::RigTest;

// What the status thread reported, gathered from its thread.
class Reports
{
public:
    PcscStatusCallback callback()
    {
        return [this](int code, const QString &text, const QString &detail) {
            const std::lock_guard lock(m_lock);
            m_codes.append(code);
            m_texts.append(text);
            m_details.append(detail);
        };
    }
    QList<int> codes() const
    {
        const std::lock_guard lock(m_lock);
        return m_codes;
    }
    QStringList texts() const
    {
        const std::lock_guard lock(m_lock);
        return m_texts;
    }
    QStringList details() const
    {
        const std::lock_guard lock(m_lock);
        return m_details;
    }
    // Waits until count reports arrived, at most timeoutMs.
    bool waitFor(qsizetype count, int timeoutMs = 5000) const
    {
        QElapsedTimer waited;
        waited.start();
        while (codes().size() < count && waited.elapsed() < timeoutMs)
            QThread::msleep(5);
        return codes().size() >= count;
    }

private:
    mutable std::mutex m_lock;
    QList<int> m_codes;
    QStringList m_texts;
    QStringList m_details;
};

using PcscStatusThread = RigTest;

TEST_F(PcscStatusThread, ACardOnTheReaderIsReportedOnceThenItsRemoval)
{
    ASSERT_TRUE(rig.insert());
    Reports reports;
    ASSERT_TRUE(pcscStatusStart(rig.readerName(), reports.callback())) << PcscLastError().toStdString();
    ASSERT_TRUE(reports.waitFor(1));
    EXPECT_EQ(reports.codes(), (QList<int>{1}));
    EXPECT_EQ(reports.texts(), (QStringList{"Card present"}));
    EXPECT_EQ(reports.details().first().size(), 8);
    EXPECT_EQ(PcscState().readerName, rig.readerName());

    ASSERT_TRUE(rig.remove(false));
    ASSERT_TRUE(reports.waitFor(2));
    EXPECT_EQ(reports.codes(), (QList<int>{1, 0}));
    EXPECT_EQ(reports.texts().last(), "No card in reader");
}

TEST_F(PcscStatusThread, AnEmptyReaderIsReportedAndThenTheInsertion)
{
    Reports reports;
    ASSERT_TRUE(pcscStatusStart(rig.readerName(), reports.callback())) << PcscLastError().toStdString();
    ASSERT_TRUE(reports.waitFor(1));
    EXPECT_EQ(reports.codes(), (QList<int>{0}));
    ASSERT_TRUE(rig.insert(false));
    ASSERT_TRUE(reports.waitFor(2));
    EXPECT_EQ(reports.codes().last(), 1);
    EXPECT_TRUE(PcscStatusRunning());
}

TEST_F(PcscStatusThread, StopEndsTheWaitPromptlyAndNothingIsReportedAfterIt)
{
    Reports reports;
    ASSERT_TRUE(pcscStatusStart(rig.readerName(), reports.callback()));
    ASSERT_TRUE(reports.waitFor(1));
    QThread::msleep(50); // the thread is waiting in pcscd now

    QElapsedTimer stopping;
    stopping.start();
    pcscStatusStop();
    EXPECT_LT(stopping.elapsed(), 500);
    EXPECT_FALSE(PcscStatusRunning());

    ASSERT_TRUE(rig.insert());
    QThread::msleep(100);
    EXPECT_EQ(reports.codes(), (QList<int>{0}));
}

TEST_F(PcscStatusThread, AnUnknownReaderIsReportedAsUnknownState)
{
    Reports reports;
    ASSERT_TRUE(pcscStatusStart("No such reader", reports.callback()));
    ASSERT_TRUE(reports.waitFor(1));
    EXPECT_EQ(reports.codes().first(), -1);
}

} // namespace
} // namespace vantix::devices
