#pragma once

#include "exchange/update/update_client.h"
#include "tests/exchange/update/test_signing.h"

// The update context of the tests: a program "vantix" in programFolder,
// customer 1234, the tests' own signing key and a short time-out.
namespace vantix::test {

inline exchange::UpdateContext TestUpdateContext(const QString &server, const QString &programFolder)
{
    exchange::UpdateContext c;
    c.server = server;
    c.settings = QStringLiteral("Apphandle=4242\tapptitle=Vantix Kort\t");
    c.programFolder = programFolder;
    c.programPath = programFolder + "vantix";
    c.programBaseName = QStringLiteral("vantix");
    c.customerNumber = QStringLiteral("1234");
    c.publicKey = TestPublicKey();
    c.timeoutMs = 5000;
    return c;
}

} // namespace vantix::test
