#pragma once

#include <QByteArray>
#include <QList>
#include <QObject>
#include <QString>

#include <functional>
#include <memory>

class QSocketNotifier;

namespace vantix::devices::testing {

// A device at the far end of a real pseudo-terminal: the code under test
// opens the slave path as its serial port, the test plays the device on
// the master side. Rules answer what the device receives, in order.
class PtyDevice : public QObject
{
public:
    PtyDevice();
    ~PtyDevice() override;

    bool isValid() const { return m_master >= 0; }
    QString slavePath() const { return m_slavePath; }
    // Every byte the code under test sent.
    const QByteArray &received() const { return m_received; }

    // Once the bytes received since the last rule end with expect, the
    // action runs.
    void onReceive(const QByteArray &expect, std::function<void()> action);
    // ... or the chunks are sent, gapMs apart (each its own write).
    void reply(const QByteArray &expect, const QList<QByteArray> &chunks, int gapMs = 15);
    // Sends the chunks gapMs apart, starting now.
    void send(const QList<QByteArray> &chunks, int gapMs = 15);
    void write(const QByteArray &bytes);
    // The device goes away: the code under test sees a port error.
    void closeMaster();
    // Lets events run until pred holds, at most timeoutMs; whether it holds.
    static bool runUntil(const std::function<bool()> &pred, int timeoutMs = 2000);

private:
    struct Rule
    {
        QByteArray expect;
        std::function<void()> action;
    };
    void readMaster();

    int m_master = -1;
    int m_slave = -1;
    QString m_slavePath;
    std::unique_ptr<QSocketNotifier> m_notifier;
    QByteArray m_received;
    QByteArray m_unmatched;
    QList<Rule> m_rules;
};

} // namespace vantix::devices::testing
