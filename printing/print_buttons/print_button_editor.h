#pragma once

#include "printing/print_buttons/print_button_form.h"

#include <QDialog>

#include <functional>

class QCheckBox;
class QComboBox;
class QGroupBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QStackedWidget;
class QTabWidget;

namespace vantix {
class RadioGroup;
}

// The print button editor: one button's name, printer (or the send to the
// Morvane service, a file, or none), fixed layout, offsets, orientation,
// status change, print mould, stripe and chip settings, and its copy.
namespace vantix::printing {

// Switches of the next calls.
extern QString PrinterEditCaption; // replaces the caption when not empty
extern int PrinterEditLayoutType;  // which layouts the fixed-layout lists offer (see LayoutTypeMask)
extern bool PrinterEditAllowNone;  // offer "(Används ej)" as the first printer
extern bool PrinterEditAllowFile;  // offer "(Skapa fil)"
extern bool PrinterEditHighlight;  // paint the printer panel in the highlight colour
// Edits a chip settings text (TABs as TABs); true on OK. The main window
// installs it at start; while it is empty the chip panels' "Ändra..." is disabled.
extern std::function<bool(QString &settings)> EditMifareSettingsCallback;

// The context of one editor call: the switches above, the installed
// printers, LayoutDirectory and the customer number.
PrintButtonEditContext CurrentPrintButtonEditContext(const PrintButtonEditFlags &flags);

// The widgets of the button's own print or of its copy.
struct PrintTargetWidgets
{
    struct SettingsPanel
    {
        QGroupBox *box = nullptr;
        QLineEdit *type = nullptr;
        QLabel *picture = nullptr;
        QPushButton *edit = nullptr;
        QString text;
    };
    QComboBox *printer = nullptr;
    QStackedWidget *pages = nullptr;
    QWidget *printPage = nullptr;
    QCheckBox *useProxy = nullptr;
    QLineEdit *proxyAddress = nullptr;
    QLineEdit *proxyPort = nullptr;
    QList<QWidget *> proxyLabels;
    QLabel *layoutLabel = nullptr;
    QComboBox *layout = nullptr;
    QPushButton *layoutChooser = nullptr;
    QGroupBox *offsets = nullptr;
    QLineEdit *left = nullptr;
    QLineEdit *top = nullptr;
    RadioGroup *orientation = nullptr;
    QWidget *mouldPanel = nullptr;
    QComboBox *mould = nullptr;
    QPushButton *mouldChooser = nullptr;
    SettingsPanel stripe;
    SettingsPanel chip;
    QList<PrinterChoice> printerChoices;
    QList<LayoutChoice> layoutChoices;
    QList<LayoutChoice> mouldChoices;
};

class TdlgEditPrinterButton : public QDialog
{
    Q_OBJECT
public:
    explicit TdlgEditPrinterButton(const PrintButtonEditContext &context, QWidget *parent = nullptr);

    void setForm(const PrintButtonForm &form);
    PrintButtonForm form() const;
    // The OK check: offsets must be numbers; false keeps the dialog open.
    bool confirm();

    // The fixed-layout or mould chooser of the button (copy false) or the copy.
    void chooseLayout(bool copy, bool mould);
    void editStripe(bool copy);
    void editChip(bool copy);

    QLineEdit *nameEdit() const { return m_name; }
    QTabWidget *tabs() const { return m_tabs; }
    QCheckBox *statusBox() const { return m_status; }
    const PrintTargetWidgets &own() const { return m_own; }
    const PrintTargetWidgets &copy() const { return m_copy; }

private:
    void buildTarget(PrintTargetWidgets &w, QWidget *tab, bool copy);
    void setTarget(PrintTargetWidgets &w, const PrintTarget &target);
    void readTarget(const PrintTargetWidgets &w, PrintTarget &target) const;
    void fillLayouts(QComboBox *combo, const QList<LayoutChoice> &choices, int index);
    void showSettings(PrintTargetWidgets::SettingsPanel &panel);
    void printerChanged();
    void copyPrinterChanged();
    void tabChanged(int index);

    PrintButtonEditContext m_context;
    PrintButtonForm m_form;
    QLabel *m_nameLabel;
    QLineEdit *m_name;
    QTabWidget *m_tabs;
    QCheckBox *m_status;
    PrintTargetWidgets m_own;
    PrintTargetWidgets m_copy;
};

// Edits button index of PrintButtonLists (index = the number of buttons
// makes a new one); index on OK, -1 on Cancel.
int EditPrinterButton(int index, const PrintButtonEditFlags &flags);
// A new button at the end, under the caption "Ny Skrivarknapp".
int AddPrinterButton(const PrintButtonEditFlags &flags);
// Edits one button held as a property string (see PrintButtonTextOf).
// options: the flags as "Client", "Status", "Multi", "Copy", "Http",
// "Name", "Mifare", "MagEncode" ("1" = on), "LayoutCopyOnly" ("1": only the
// copy's fixed layout can be chosen) and "LayType" (the layout type for
// this call). The program's print buttons, LayoutDirectory and the caption
// are restored afterwards; on Cancel button is unchanged and the result false.
bool EditPrinterButtonText(QString &button, const QString &layoutFolder, const QString &caption,
                           const QString &options);

} // namespace vantix::printing
