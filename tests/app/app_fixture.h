#pragma once

#include "app/users/login_state.h"
#include "app/rights/rights.h"
#include "app/users/user_file.h"
#include "foundation/crypto/cipher_keys.h"
#include "foundation/crypto/enciphered_file.h"
#include "foundation/messages/message_sink.h"
#include "tests/common/program_folder_guard.h"
#include "tests/common/temp_dir.h"

#include <gtest/gtest.h>

#include <QFile>

// A program folder of its own for each test, nobody logged in, no rights
// table loaded, and every message recorded.
namespace vantix::test {

class AppTest : public testing::Test
{
protected:
    AppTest() { reset(); }
    ~AppTest() override { reset(); }

    static void reset()
    {
        app::ResetLoginState();
        app::ResetRightsState();
    }

    // The user file as an older program wrote it: the lines as given.
    void writeUserText(const QString &text) const
    {
        ASSERT_TRUE(SaveEncryptedText(CipherKeys().UserFileKey, CipherKeys().UserFileIV, app::UserFilePath(), text));
    }
    QString userText() const
    {
        return DecryptFileToText(CipherKeys().UserFileKey, CipherKeys().UserFileIV, app::UserFilePath());
    }
    QByteArray userFileBytes() const
    {
        QFile file(app::UserFilePath());
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
    }
    void writeRightsText(const QString &text) const
    {
        ASSERT_TRUE(
            SaveEncryptedText(CipherKeys().RightsFileKey, CipherKeys().RightsFileIV, app::RightsFilePath(), text));
    }
    QString rightsText() const
    {
        return DecryptFileToText(CipherKeys().RightsFileKey, CipherKeys().RightsFileIV, app::RightsFilePath());
    }
    app::UserRecords users() const { return app::ReadUserFile(app::UserFilePath()).value_or(app::UserRecords()); }

    TempDir dir;
    ProgramFolderGuard folder{dir.path()};
    ScriptedMessages messages;
};

} // namespace vantix::test
