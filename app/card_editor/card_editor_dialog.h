#pragma once

#include "app/card_editor/card_form.h"
#include "app/card_editor/card_form_checks.h"
#include "app/card_editor/card_form_store.h"

#include <QDialog>
#include <QHash>
#include <QImage>
#include <QPointer>

#include <functional>
#include <optional>

class QAction;
class QComboBox;
class QGroupBox;
class QLabel;
class QLineEdit;
class QMenu;
class QPlainTextEdit;
class QPushButton;
class QScrollArea;
class QTabWidget;
class QToolButton;

namespace vantix::database {
class CardDatabase;
class RowBuffer;
} // namespace vantix::database
namespace vantix::layout {
class ImageControl;
}
namespace vantix::printing {
struct LayoutViewHost;
}

// The card record editor: a new card, a further card for the person of
// the current card, or a change of the current card. Its values live in a
// CardForm; the checks and the save are plain functions over it, run while
// the dialog is still open so that nothing typed is lost on a refusal.
namespace vantix::app {

struct MainSettings;

// What the editor takes from the main window.
struct CardEditorContext
{
    database::CardDatabase *cards = nullptr;
    MainSettings *settings = nullptr;
    int zoom = 100;              // the card view's zoom, 0 fits
    bool signatureShown = true;  // the main window shows the signature
    QString groupFilterText;     // the group chosen in the card list's filter
    QString userLayoutFilter;    // the user type's layout filter
    QString clientNumber;        // the layout name prefix of the client
    qint64 currentCardId = -1;   // the card of the main window's person list
    // The rights of the logged-in user (HasRight when not given).
    std::function<bool(const QString &)> hasRight;
    // Writes the capture settings after the editor's "Inställningar...".
    std::function<void()> saveCaptureSettings;
    // Runs after a card to edit or copy was refused because it no longer
    // exists, so that the list stops showing it.
    std::function<void()> cardGone;
};

// The editor's results that the card commands read after it returns.
bool &EditorReloadedList();
qint64 &CardToSelect();
bool &PhotoChanged();
bool &SignatureChanged();

class TdlgEditCard : public QDialog
{
    Q_OBJECT
public:
    TdlgEditCard(CardEditMode mode, database::RowBuffer &dataset, const CardEditorContext &context,
                 QWidget *parent = nullptr);
    ~TdlgEditCard() override;

    // Opening steps by mode (prefill: Name=Value items of the person).
    void OpenRecord(const QString &prefill);

    // The form as the inputs stand.
    CardForm form() const;
    // True once a save posted (the dialog then closes with OK).
    bool saved() const { return m_saved; }

    // FindFieldInput: the fixed inputs, the address rows, the client and
    // then the permit inputs; null when the editor has none.
    QWidget *FindFieldInput(const QString &column) const;
    QString GetFieldInputText(const QString &column) const;
    QLabel *FindFieldLabel(const QString &column) const;
    // Sets the text of an input found by FindFieldInput.
    bool SetFieldInputText(const QString &column, const QString &text);

    void btOKClick();
    // The capture command: 1 photo and signature, 2 photo, 3 signature.
    void CaptureImages(int which, bool fromFile = false);
    void miAdjustPhotoClick();
    void miAdjustSignatureClick();
    void cbLayoutChange();
    void ArrangePermitInputs(bool rebuild);
    void ArrangeClientInputs(bool rebuild);
    void miFieldLayoutClick();
    void miClientFieldLayoutClick();
    // Type-ahead of a plain-text input (new cards only).
    void AutoCompleteInput(QLineEdit *edit);

    // Components other parts of the program and the tests reach.
    QComboBox *cbStatus = nullptr;
    QComboBox *cbGroup = nullptr;
    QComboBox *cbLayout = nullptr;
    QLineEdit *edValidFrom = nullptr;
    QLineEdit *edValidTo = nullptr;
    QLineEdit *edCardNumber = nullptr;
    QLabel *laCreatedValue = nullptr;
    QLabel *laChangedValue = nullptr;
    QLabel *laPrintedValue = nullptr;
    QLabel *laDeliveredVal = nullptr;
    QLabel *laInvoicedVal = nullptr;
    QLabel *laUserValue = nullptr;
    QLabel *laPersonIDValue = nullptr;
    QLabel *laCardIDValue = nullptr;
    QWidget *paAddressOuter = nullptr;
    QGroupBox *gbAddress = nullptr;
    QGroupBox *gbDelAddress = nullptr;
    QWidget *paClientExtra = nullptr;
    QScrollArea *ScrollBox1 = nullptr;
    QWidget *paLeft = nullptr;
    QTabWidget *pcInfo = nullptr;
    QPlainTextEdit *mAntPers = nullptr;
    QPlainTextEdit *mAntKort = nullptr;
    QPushButton *btOK = nullptr;
    QPushButton *btCancel = nullptr;
    QToolButton *btAdjustImage = nullptr;
    QToolButton *btCapture = nullptr;
    QToolButton *btLaySize = nullptr;
    QToolButton *btFront = nullptr;
    QToolButton *btBack = nullptr;
    layout::ImageControl *imFoto = nullptr;
    layout::ImageControl *imSign = nullptr;
    QMenu *pmCapture = nullptr;
    QMenu *pmAdjustImage = nullptr;
    QAction *miCaptureSettings = nullptr;
    QAction *miFieldLayout = nullptr;
    QAction *miClientFieldLayout = nullptr;
    bool hasPhoto() const;

    // Asked when a save meets a card changed meanwhile: Yes overwrites with
    // the user's changes, No reads the card again, Cancel keeps the inputs.
    // Replaceable for tests.
    std::function<int(const QString &)> askConflict;

protected:
    void keyPressEvent(QKeyEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;
    void showEvent(QShowEvent *event) override;

private:
    void buildFrame();
    QWidget *buildLeft();
    QWidget *buildRight();
    void buildAddressBlock(QWidget *parent);
    void ApplyFieldCaptions();
    void FillLayoutAndGroupLists();
    bool cbGroupDropDown();
    void PrefillNewCard(const QString &prefill);
    void ApplyNewCardDefaults();
    void LoadCardRecord();
    void ArrangeAddressPanels();
    void AlignAddressColumns();
    int addressLabelWidth() const;
    // Widens the address block, the left half and the window to show values whole.
    void fitWidthsToValues();
    void applyHiddenFixedInputs();
    void fillFormInputs(const CardForm &form);
    void takeCounterNumber();
    void cbStatusChange();
    int CheckCardReady() const;
    QStringList ListEditorPermitFields() const;
    void rebuildInputs(QWidget *container, const QStringList &columns, bool permit);
    // Every input takes no more characters than its column holds; a longer
    // value already stored stays whole (the save then names the column).
    void limitInputsToColumns();
    QLineEdit *createInput(QWidget *container, int index, const QString &column, bool permit);
    void placeInputs(QWidget *container, const QStringList &columns, int columns_, int cellWidth, int left);
    void InputChanged(QLineEdit *edit);
    void InputExit(QLineEdit *edit);
    void PushFixedValuesToPreview(QObject *sender);
    void PushInputsToPreview();
    void placePictures();
    void applyRights();
    void handleConflict(CardForm &form, const CardSaveOptions &options);
    void finishSave(const CardSaveResult &result);
    CardSaveOptions saveOptions(const CardCheckResult &checks);
    std::optional<printing::LayoutViewHost> host();

    CardEditMode m_mode;
    database::RowBuffer &m_dataset;
    CardEditorContext m_context;
    qint64 m_person = -1;
    int m_openingStatus = -1;
    bool m_counterNumberTaken = false;
    bool m_groupsUnread = false;
    QString m_counterNumber;
    CardForm m_loaded; // the record as read (edit and copy)
    QHash<QString, QLineEdit *> m_permitEdits;
    QHash<QString, QLineEdit *> m_clientEdits;
    QHash<QString, QLineEdit *> m_addressEdits;
    QHash<QString, QWidget *> m_addressRows;
    QString m_suggestion;
    bool m_suppress = false;
    bool m_saved = false;
    bool m_shown = false;
    int m_permitHeight = 0;
    QWidget *m_permitContent = nullptr;
    QImage m_photo;
    QImage m_signature;
};

// Opens the editor (mode 0 new, 1 copy, 2 edit) on dataset (null: the
// context's current card); true when a card was saved.
bool EditCardRecord(CardEditMode mode, database::RowBuffer *dataset, bool forSelectedPerson,
                    const CardEditorContext &context);

} // namespace vantix::app
