/*
 * Builds a layout model for each test on a sized panel and a recording editor, with a Swedish
 * number format, a temporary program folder and an in-memory clipboard. Helpers build one object
 * from a tab record, write a control back to its first record line, list the panel's element
 * controls and save a red PNG for image tests.
 */
#pragma once

#include "foundation/text/ansi_codec.h"
#include "foundation/format_settings.h"
#include "foundation/messages/message_sink.h"
#include "layout/elements/element_controls.h"
#include "layout/model/layout_model.h"
#include "layout/records/object_record.h"
#include "tests/layout/recording_editor.h"
#include "tests/common/program_folder_guard.h"
#include "tests/common/temp_dir.h"

#include <QImage>
#include <QWidget>

#include <gtest/gtest.h>

#include <memory>

namespace vantix::layout::test {

// "|" stands for TAB, "~" for the byte 0xFF.
inline QString tabs(const char *text)
{
    QString s = QString::fromUtf8(text);
    s.replace('|', '\t');
    s.replace('~', kMarkFF);
    return s;
}

// A card panel with the model on a recording editor, the program folder
// in a temporary folder and every message recorded.
class ModelTest : public ::testing::Test
{
protected:
    ModelTest()
        : folderGuard(dir.path())
        , format(FormatSettings::Swedish())
    {
        panel.resize(344, 216);
        model = std::make_unique<LayoutModel>(editor, &panel);
        // Both clipboard hooks read and write the clipboard member instead of the system
        // clipboard.
        model->readClipboard = [this] { return clipboard; };
        model->writeClipboard = [this](const QString &text) { clipboard = text; };
    }

    BuildResult build(const QString &record)
    {
        editor.state().document.CurrentRecord = record;
        return model->BuildObjects(KindFromCurrentRecord);
    }
    QString write(QWidget *control)
    {
        QStringList lines;
        model->ObjectToRecord(control, lines);
        // value(0) gives an empty string when the control writes no line.
        return lines.value(0);
    }
    QList<QWidget *> controls() const { return ElementControls(&panel); }
    QString writePng(const QString &name, int w, int h) const
    {
        QImage image(w, h, QImage::Format_RGB32);
        image.fill(Qt::red);
        const QString path = dir.filePath(name);
        image.save(path, "PNG");
        return path;
    }

    vantix::test::TempDir dir;
    vantix::test::ProgramFolderGuard folderGuard;
    ScopedFormat format;
    ScriptedMessages messages;
    RecordingEditor editor;
    QWidget panel;
    // Declared last, the model is destroyed before the panel and the editor it was given.
    std::unique_ptr<LayoutModel> model;
    QString clipboard;
};

} // namespace vantix::layout::test
