/*
 * Checks the PC/SC status thread against the rig: started on a reader with a callback, it reports
 * the current card state and then each change, and pcscStatusStop ends it. Reports gathers the
 * callbacks from the thread under a mutex and lets the test poll for a count. WatchedPcscApi
 * passes every call through to the installed API but notes when the thread blocks in a
 * status-change wait with a timeout, and which code ended that wait.
 */
#include "devices/pcsc/pcsc_reader.h"
#include "tests/devices/pcsc_rig_fixture.h"

#include <QElapsedTimer>
#include <QThread>

#include <atomic>
#include <mutex>

namespace vantix::devices {
namespace {

using testing::RigTest;

// What the status thread reported, gathered from its thread.
class Reports
{
public:
    // The callback captures this, so the Reports object must outlive every call the status thread
    // makes through it; the three lists grow together, so one index gives one report.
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
        // Returns a copy taken under the lock, so the caller never reads a list the thread is
        // appending to.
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
        // Polls every 5 ms; the final check decides, so a report arriving right at the deadline
        // still counts.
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

// pcsc-lite as it is, telling when the status thread is in a wait of
// its own for a change and how that wait ended.
class WatchedPcscApi : public PcscApi
{
public:
    explicit WatchedPcscApi(PcscApi &real)
        : m_real(real)
    {
    }
    PcscResult establishContext(quint32 scope, PcscHandle &context) override
    {
        return m_real.establishContext(scope, context);
    }
    PcscResult releaseContext(PcscHandle context) override { return m_real.releaseContext(context); }
    PcscResult listReaders(PcscHandle context, QByteArray &names) override
    {
        return m_real.listReaders(context, names);
    }
    PcscResult connect(PcscHandle context, const QString &reader, quint32 shareMode, quint32 preferredProtocols,
                       PcscHandle &card, quint32 &activeProtocol) override
    {
        return m_real.connect(context, reader, shareMode, preferredProtocols, card, activeProtocol);
    }
    PcscResult disconnect(PcscHandle card, quint32 disposition) override
    {
        return m_real.disconnect(card, disposition);
    }
    PcscResult status(PcscHandle card, quint32 &state, quint32 &protocol, QByteArray &atr) override
    {
        return m_real.status(card, state, protocol, atr);
    }
    PcscResult transmit(PcscHandle card, quint32 protocol, const QByteArray &command, QByteArray &response) override
    {
        return m_real.transmit(card, protocol, command, response);
    }
    PcscResult control(PcscHandle card, quint32 controlCode, const QByteArray &input, QByteArray &output) override
    {
        return m_real.control(card, controlCode, input, output);
    }
    PcscResult getStatusChange(PcscHandle context, quint32 timeoutMs, const QString &reader, quint32 currentState,
                               quint32 &eventState) override
    {
        // Only waits with a timeout are counted; a zero timeout returns at once with the current
        // state.
        if (timeoutMs > 0)
            ++m_waits;
        const PcscResult rv = m_real.getStatusChange(context, timeoutMs, reader, currentState, eventState);
        // Atomics carry the count and the result from the status thread to the test thread.
        if (timeoutMs > 0)
            m_lastWaitEnd = PcscCode(rv);
        return rv;
    }
    PcscResult cancel(PcscHandle context) override { return m_real.cancel(context); }

    // Waits until the thread went into a wait for a change, at most timeoutMs.
    bool waitForAWait(int timeoutMs = 30000) const
    {
        QElapsedTimer waited;
        waited.start();
        // Polls every millisecond until the first counted wait has begun, or the timeout passes.
        while (m_waits.load() < 1 && waited.elapsed() < timeoutMs)
            QThread::msleep(1);
        return m_waits.load() >= 1;
    }
    quint32 lastWaitEnd() const { return m_lastWaitEnd.load(); }

private:
    PcscApi &m_real;
    std::atomic<int> m_waits{0};
    std::atomic<quint32> m_lastWaitEnd{0};
};

using PcscStatusThread = RigTest;

TEST_F(PcscStatusThread, ACardOnTheReaderIsReportedOnceThenItsRemoval)
{
    ASSERT_TRUE(rig.insert());
    Reports reports;
    ASSERT_TRUE(pcscStatusStart(rig.readerName(), reports.callback())) << PcscLastError().toStdString();
    ASSERT_TRUE(reports.waitFor(1));
    // The card was inserted before the start, so the first report is its presence, code 1, with an
    // eight-character detail.
    EXPECT_EQ(reports.codes(), (QList<int>{1}));
    EXPECT_EQ(reports.texts(), (QStringList{"Card present"}));
    EXPECT_EQ(reports.details().first().size(), 8);
    EXPECT_EQ(PcscState().readerName, rig.readerName());

    // remove(false) does not wait for pcscd; waiting for the second report covers that.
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
    // insert(false) leaves noticing the card to the status thread.
    ASSERT_TRUE(rig.insert(false));
    ASSERT_TRUE(reports.waitFor(2));
    EXPECT_EQ(reports.codes().last(), 1);
    EXPECT_TRUE(PcscStatusRunning());
}

TEST_F(PcscStatusThread, StopEndsTheWaitPromptlyAndNothingIsReportedAfterIt)
{
    // Declared before installed, so the wrapper outlives its installation.
    WatchedPcscApi watched(CurrentPcscApi());
    const ScopedPcscApi installed(watched);
    Reports reports;
    ASSERT_TRUE(pcscStatusStart(rig.readerName(), reports.callback()));
    ASSERT_TRUE(reports.waitFor(1));
    // The stop must come while the thread sits in a wait, or the wait end checked below would not
    // be the stop's.
    ASSERT_TRUE(watched.waitForAWait());

    pcscStatusStop();
    // The wait ended by the stop, not by its slice running out.
    EXPECT_EQ(watched.lastWaitEnd(), kScardCancelled);
    EXPECT_FALSE(PcscStatusRunning());

    // insert() waits until pcscd sees the card; the 100 ms after give a running thread time to
    // report it, and no report may come.
    ASSERT_TRUE(rig.insert());
    QThread::msleep(100);
    EXPECT_EQ(reports.codes(), (QList<int>{0}));
}

TEST_F(PcscStatusThread, AnUnknownReaderIsReportedAsUnknownState)
{
    Reports reports;
    ASSERT_TRUE(pcscStatusStart("No such reader", reports.callback()));
    ASSERT_TRUE(reports.waitFor(1));
    // An unknown reader gives code -1 as its first report.
    EXPECT_EQ(reports.codes().first(), -1);
}

} // namespace
} // namespace vantix::devices
