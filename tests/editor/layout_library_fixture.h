#pragma once

#include "tests/editor/editor_fixture.h"
#include "tests/editor/modal_script.h"

#include "layout/records/layout_record.h"

#include <QDir>
#include <QFile>
#include <QPushButton>

namespace vantix::editor::test {

// A modal step: OK in the layout editor.
inline void SaveInEditor(QDialog *dialog)
{
    auto *window = qobject_cast<TMain *>(dialog);
    if (!window) {
        ADD_FAILURE() << "expected the layout editor, got " << dialog->objectName().toStdString();
        dialog->reject();
        return;
    }
    window->findChild<QPushButton *>("btOK")->click();
}

// A layout library ("lib") and the program's template folder
// ("Sys/LayoutMallar") in the test's own program folder.
class LayoutLibraryTest : public EditorTest
{
protected:
    LayoutLibraryTest()
    {
        QDir(dir.path()).mkpath(QStringLiteral("lib"));
        QDir(dir.path()).mkpath(QStringLiteral("Sys/LayoutMallar"));
    }

    QString library() const { return dir.filePath(QStringLiteral("lib")) + '/'; }
    QString templates() const { return dir.filePath(QStringLiteral("Sys/LayoutMallar")) + '/'; }
    QString inLibrary(const QString &name) const { return library() + name; }

    // A card-sized layout whose header carries extra (e.g. "bakBack|malForm|"),
    // with one text that says which file it is.
    QString writeCard(const QString &path, const QString &extra = {},
                      const QString &text = QStringLiteral("x")) const
    {
        const QStringList lines{tabs("typcsz|ver4.20|wid85,50|hei54,00|") + tabs(extra.toUtf8().constData()),
                                tabs("typftx|lft5,00|top5,00|wid30,00|hei6,00|ang0|fnmArial|fsz2,75|fsp8|"
                                     "fst0|col0|fxs0|dat") +
                                    text};
        EXPECT_TRUE(layout::SaveLayoutFile(path, lines, {}));
        return path;
    }
    // The text the layout's text object shows (as writeCard wrote it).
    static QString textOf(const QString &path)
    {
        for (const QString &line : fileLines(path))
            if (layout::RecordType(line) == QLatin1String("ftx"))
                return layout::GetLayoutValueRaw(QStringLiteral("dat"), line);
        return {};
    }
    static QByteArray bytesOf(const QString &path)
    {
        QFile file(path);
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
    }
    QStringList libraryFiles() const { return QDir(library()).entryList(QDir::Files, QDir::Name); }
};

} // namespace vantix::editor::test
