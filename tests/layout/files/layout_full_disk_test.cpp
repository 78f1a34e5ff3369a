/*
 * Checks that saving a layout when space runs out leaves either the whole new file or the old
 * bytes, and never a stray temporary file. The first test writes under file-size limits from zero
 * up to the new file's size and expects success exactly when the limit reaches that size. The
 * second test saves a small layout into a folder that cannot take a file and expects refusal with
 * nothing created.
 */
#include "layout/files/plain_layout_file.h"
#include "layout/files/packed_layout_file.h"
#include "tests/common/file_size_limit.h"
#include "tests/common/full_folder.h"
#include "tests/common/temp_dir.h"

#include <QDir>
#include <gtest/gtest.h>

// A layout saved on a full disk: the new file whole or the old one as it was.
using namespace vantix;

namespace {

TEST(LayoutOnAFullDisk, TheSavedFileIsTheNewOneWholeOrTheOldOneUntouched)
{
    const QStringList old = {QStringLiteral("typLayout\twid85,6\thei54"), QStringLiteral("typText\ttxtGammal")};
    QStringList fresh = {QStringLiteral("typLayout\twid85,6\thei54")};
    // Four hundred padded lines make the new file far larger than the old one, so the smaller
    // limits fail partway through the write.
    for (int i = 0; i < 400; ++i)
        fresh << QStringLiteral("typText\ttxtRad %1 ").arg(i) + QString(40, QLatin1Char('x'));
    const QByteArray oldBytes = layout::PlainLayoutBytes(old);
    const QByteArray newBytes = layout::PlainLayoutBytes(fresh);
    // The last two limits, one byte short and exactly the new size, bracket the point where the
    // write first succeeds.
    for (const rlim_t limit : {rlim_t(0), rlim_t(100), rlim_t(4096), rlim_t(newBytes.size() - 1),
                               rlim_t(newBytes.size())}) {
        vantix::test::TempDir dir;
        const QString path = dir.write(QStringLiteral("kort.kva"), oldBytes);
        const vantix::test::LimitedWrite r =
            vantix::test::UnderFileSizeLimit(limit, [&](QString &) { return layout::WritePlainLayoutFile(path, fresh); });
        const QByteArray stored = dir.read(QStringLiteral("kort.kva"));
        if (r.ok)
            EXPECT_EQ(stored, newBytes) << "limit " << limit;
        else
            EXPECT_EQ(stored, oldBytes) << "limit " << limit;
        EXPECT_EQ(r.ok, limit >= rlim_t(newBytes.size())) << "limit " << limit;
        // Hidden files are listed too, so only the target may remain after either outcome.
        EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden), QStringList{QStringLiteral("kort.kva")})
            << "no temporary file stays";
    }
}

} // namespace

namespace {

// A small layout (its bytes held in the file's buffer until the commit)
// saved into a full folder: refused, and no file of it left there.
TEST(LayoutOnAFullDisk, ASmallLayoutIntoAFullFolderIsRefusedLeavingNoFile)
{
    vantix::test::TempDir dir;
    const QString folder = dir.filePath("full");
    vantix::test::FullFolder full(folder);
    // The test is skipped when a full folder cannot be set up on this system.
    if (!full.problem().isEmpty())
        GTEST_SKIP() << full.problem().toStdString();
    const QStringList lines = {QStringLiteral("typcsz\tver4.20\twid85,50\thei54,00\t"),
                               QStringLiteral("typftx\tlft0\ttop20\twid20\thei5\tdatNamn\t")};
    // Both the packed and the plain extension must be refused.
    for (const char *name : {"kort.kvb", "kort.kva"}) {
        EXPECT_FALSE(layout::SaveLayoutFile(QDir(folder).filePath(QString::fromLatin1(name)), lines, {})) << name;
        EXPECT_EQ(QDir(folder).entryList(QDir::Files), QStringList()) << name;
    }
}

} // namespace
