#pragma once

#include "editor/clipboard/paste_records.h"

#include <QDialog>
#include <QImage>
#include <QString>

class QCheckBox;

// "Klistra in från klippbord": which of the clipboard's formats to paste
// when it holds more than one. One row per format (text, metafile, bitmap)
// with a check box, enabled and ticked when the format is there, and the
// text or a preview of the picture.
namespace vantix::editor {

struct ClipboardContents
{
    PasteChoice available;
    QString text;
    QImage metafilePreview;
    QImage bitmap;
};

class TdlgPasteSpec : public QDialog
{
    Q_OBJECT
public:
    explicit TdlgPasteSpec(const ClipboardContents &contents, QWidget *parent = nullptr);
    QCheckBox *box(int row) const { return m_boxes[row]; }
    // A ticked box of an available format gives "1", every other "0".
    QString result() const;

private:
    PasteChoice m_available;
    QCheckBox *m_boxes[3] = {};
};

// The choice text, "" when cancelled.
QString PasteSpecialDialog(const ClipboardContents &contents, QWidget *parent = nullptr);

} // namespace vantix::editor
