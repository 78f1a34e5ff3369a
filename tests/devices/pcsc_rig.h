#pragma once

#include "tests/devices/virtual_mifare_card.h"

#include <QString>

#include <gtest/gtest.h>

// The PC/SC rig: pcscd with vpcd's two virtual readers, which
// scripts/with_pcsc_rig.sh starts around a command (scripts/test.sh runs
// ctest inside it). The script exports
//   VANTIX_PCSC_RIG=1       the rig is expected: tests fail without it
//   PCSCLITE_CSOCK_NAME     the private pcscd socket (pcsc-lite's clients read it)
//   VANTIX_VPCD_PORT        vpcd's first port; the second reader listens one above
// Without VANTIX_PCSC_RIG the tests use a rig that happens to be up
// (pcsc-lite's default socket, vpcd's default port) and skip otherwise.
//
// Usage in a test:
//   PcscRig rig;                          // takes a free virtual reader
//   VANTIX_REQUIRE_PCSC_RIG(rig);         // skip, or fail when expected
//   rig.card().setDialects({3});          // configure the virtual card
//   ASSERT_TRUE(rig.insert());            // card on the reader, pcscd saw it
//   ... code under test on rig.readerName() ...
//   ASSERT_TRUE(rig.remove());            // card taken away, pcscd saw it
// A fake device that moves a card to its station calls rig.insert(false)
// (or card().connectTo(rig.cardPort())), leaving the code under test to
// wait for it, and rig.remove() to eject it: pcscd looks for cards only
// now and then (vpcd's reader every 400 ms), so a card put in just after
// one was taken may find pcscd still telling of the one before.
namespace vantix::devices::testing {

class PcscRig
{
public:
    // Waits (at most a minute and a half) for one of the two readers that
    // no other test process holds, so that tests in parallel never share
    // a card; holds it for the object's life.
    PcscRig();
    ~PcscRig();
    PcscRig(const PcscRig &) = delete;
    PcscRig &operator=(const PcscRig &) = delete;

    static bool Expected();

    bool isUp() const { return m_problem.isEmpty(); }
    // Why the rig is not usable.
    QString problem() const { return m_problem; }

    QString readerName() const;
    quint16 cardPort() const;
    VirtualMifareCard &card() { return m_card; }
    const VirtualMifareCard &card() const { return m_card; }

    // Connects (removes) the card and, unless told not to, waits until
    // pcscd reports it present (absent).
    bool insert(bool waitUntilSeen = true);
    bool remove(bool waitUntilSeen = true);
    // Waits until pcscd reports the card present or absent, at most
    // timeoutMs: pcscd looks every 400 ms, the bound only ends a wait for
    // a look that never comes, on a machine however busy.
    bool waitForCard(bool present, int timeoutMs = 30000) const;

private:
    bool takeSlot();
    QString check() const;

    VirtualMifareCard m_card;
    quint16 m_basePort = 0;
    int m_slot = -1;
    int m_lockFile = -1;
    QString m_problem;
};

} // namespace vantix::devices::testing

// Skips the test when the rig is not up, or fails it when the rig is expected.
#define VANTIX_REQUIRE_PCSC_RIG(rig)                                                                       \
    do {                                                                                                   \
        if (!(rig).isUp()) {                                                                               \
            if (::vantix::devices::testing::PcscRig::Expected())                                           \
                FAIL() << "the PC/SC rig is expected but not usable: " << (rig).problem().toStdString();    \
            GTEST_SKIP() << "no PC/SC rig: " << (rig).problem().toStdString();                             \
        }                                                                                                  \
    } while (false)
