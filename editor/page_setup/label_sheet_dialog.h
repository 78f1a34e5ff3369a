#pragma once

#include "editor/page_setup/label_sheet.h"

#include <QDialog>

class QComboBox;
class QGroupBox;
class QLabel;
class QLineEdit;

// "Etikettlayoutegenskaper": the sheet size, label columns and rows, the
// four margins and the table of a label-sheet layout.
namespace vantix::editor {

class A4PageGroup;

class TdlgEtikProp : public QDialog
{
    Q_OBJECT
public:
    TdlgEtikProp(const layout::LabelSheetSettings &settings, const QString &programFolder, bool dialogMode,
                 QWidget *parent = nullptr);
    LabelSheetInput input() const;
    // Refuses (with a message) texts that give no sheet.
    void accept() override;

private:
    A4PageGroup *m_sheet = nullptr;
    QLineEdit *m_eColumns = nullptr;
    QLineEdit *m_eRows = nullptr;
    QLineEdit *m_eTop = nullptr;
    QLineEdit *m_eLeft = nullptr;
    QLineEdit *m_eBottom = nullptr;
    QLineEdit *m_eRight = nullptr;
    QGroupBox *m_gbOther = nullptr;
    QComboBox *m_cbTable = nullptr;
};

// Shows the dialog; true with the settings replaced on OK.
bool EditLabelSheetProperties(layout::LabelSheetSettings &settings, const QString &programFolder, bool dialogMode,
                              QWidget *parent = nullptr);

} // namespace vantix::editor
