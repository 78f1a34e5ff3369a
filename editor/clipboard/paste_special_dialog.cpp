/*
 * Builds the paste-special dialog as a grid with one row per clipboard format, in the fixed order
 * text, metafile, bitmap. Each row has a check box beside either a read-only text view or a framed
 * picture preview. The constructor keeps the available formats and the three boxes. result()
 * combines them into a choice text with PasteChoiceText. PasteSpecialDialog runs the dialog
 * modally and returns that text only when it is accepted.
 */
#include "editor/clipboard/paste_special_dialog.h"

#include "foundation/controls/form_controls.h"
#include "foundation/language/translate_form.h"

#include <QCheckBox>
#include <QDialogButtonBox>
#include <QGridLayout>
#include <QLabel>
#include <QPixmap>
#include <QPlainTextEdit>
#include <QVBoxLayout>

namespace vantix::editor {

namespace {

// The text view and both picture previews all take this size. The picture is scaled to 2 pixels
// less, leaving one pixel on each side for the box frame.
constexpr QSize kPreviewFrame(200, 120);

// The picture fitted into the frame with its proportions kept, centred.
QLabel *previewLabel(const QImage &picture, QWidget *parent)
{
    auto *label = new QLabel(parent);
    label->setFixedSize(kPreviewFrame);
    label->setAlignment(Qt::AlignCenter);
    label->setFrameShape(QFrame::Box);
    // A null image leaves the label empty, so only the frame shows. Example: a 400×120 picture
    // scaled into 198×118 becomes 198×59, centred in the label.
    if (!picture.isNull())
        label->setPixmap(QPixmap::fromImage(
            picture.scaled(kPreviewFrame - QSize(2, 2), Qt::KeepAspectRatio, Qt::SmoothTransformation)));
    return label;
}

} // namespace

TdlgPasteSpec::TdlgPasteSpec(const ClipboardContents &contents, QWidget *parent)
    : QDialog(parent)
    , m_available(contents.available)
{
    setObjectName(QStringLiteral("dlgPasteSpec"));
    setWindowTitle(QStringLiteral("Klistra in från klippbord"));
    auto *layout = new QVBoxLayout(this);
    auto *grid = new QGridLayout;
    const char *names[3] = {"ckText", "ckMetafile", "ckBitmap"};
    const char *captions[3] = {"Text", "Metafil", "Bitmap"};
    const bool there[3] = {m_available.text, m_available.metafile, m_available.bitmap};
    for (int row = 0; row < 3; ++row) {
        auto *box = new QCheckBox(QString::fromUtf8(captions[row]), this);
        box->setObjectName(QString::fromLatin1(names[row]));
        // A missing format's box is both disabled and unticked, so it cannot be ticked. result()
        // still checks availability on its own.
        box->setEnabled(there[row]);
        box->setChecked(there[row]);
        m_boxes[row] = box;
        grid->addWidget(box, row, 0, Qt::AlignTop);
    }
    auto *text = new QPlainTextEdit(contents.text, this);
    text->setObjectName(QStringLiteral("meText"));
    text->setReadOnly(true);
    text->setFixedSize(kPreviewFrame);
    grid->addWidget(text, 0, 1);
    auto *metafile = previewLabel(contents.metafilePreview, this);
    metafile->setObjectName(QStringLiteral("imMetafile"));
    grid->addWidget(metafile, 1, 1);
    auto *bitmap = previewLabel(contents.bitmap, this);
    bitmap->setObjectName(QStringLiteral("imBitmap"));
    grid->addWidget(bitmap, 2, 1);
    layout->addLayout(grid);
    layout->addWidget(OkCancelButtons(this));
    TranslateForm(this, QString(), true);
}

QString TdlgPasteSpec::result() const
{
    // Each flag needs the format to be available and its box to be ticked. Indexes 0, 1 and 2
    // follow the row order set up in the constructor.
    return PasteChoiceText({m_available.text && m_boxes[0]->isChecked(),
                            m_available.metafile && m_boxes[1]->isChecked(),
                            m_available.bitmap && m_boxes[2]->isChecked()});
}

QString PasteSpecialDialog(const ClipboardContents &contents, QWidget *parent)
{
    TdlgPasteSpec dialog(contents, parent);
    // Cancelling or closing the window gives an empty string, and ParsePasteChoice reads that as
    // choosing nothing.
    return dialog.exec() == QDialog::Accepted ? dialog.result() : QString();
}

} // namespace vantix::editor
