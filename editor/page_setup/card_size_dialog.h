#pragma once

#include <QDialog>
#include <QImage>
#include <QString>
#include <QStringList>

class QCheckBox;
class QComboBox;
class QGroupBox;
class QLabel;
class QLineEdit;
class QRadioButton;

// "Layoutegenskaper": the size, print mould, back side, background picture,
// chip layout and table of a card, mould or interface layout.
namespace vantix::editor {

struct CardSizeSettings
{
    QString width, height; // mm
    int orientation = 0;
    QString mouldName, backName, chipLayoutName, tableName;
    QString backgroundName; // file name with extension
    QString backgroundPath; // full path of the picture last chosen
    bool backgroundPrinted = true;
};

struct CardSizeContext
{
    QString layoutFolder; // ends in "/"
    QString chipFolder;   // the folder of the layout being edited
    QString programFolder;
    bool hideSides = false; // print moulds and back sides
    bool productionMarker = false;
    QStringList sideNames; // "[Ingen]", "[Framsida]", "[Fram och baksida]"
    QImage editorBackground;
};

class TdlgCardSize : public QDialog
{
    Q_OBJECT
public:
    TdlgCardSize(const CardSizeSettings &settings, const CardSizeContext &context, QWidget *parent = nullptr);
    // The settings the controls hold; false (after telling the user) when
    // the width or height is not a length.
    bool readSettings(CardSizeSettings &settings) const;

    void MatchSizePreset(const QString &width, const QString &height);
    void ApplySizePreset();
    void UpdateLayoutPreviews();
    void ShowEditorBackground(const QImage &image);

    void accept() override;

private:
    void buildControls();
    void fillLists();
    void eBGChange();
    void chooseLayout(QComboBox *list, const QString &mask);
    void SpeedButton3Click();
    void updatePreview(QComboBox *list, QLabel *preview, const QString &extension, QString &lastDrawn);
    void setPreviewImage(QLabel *preview, const QImage &image);

    CardSizeSettings m_settings;
    CardSizeContext m_context;
    QString m_previewPath;
    QString m_lastMould, m_lastBack;
    QComboBox *m_cbSize = nullptr;
    QRadioButton *m_rbPort = nullptr;
    QRadioButton *m_rbLand = nullptr;
    QLineEdit *m_eWidth = nullptr;
    QLineEdit *m_eHeight = nullptr;
    QComboBox *m_cbOrient = nullptr;
    QGroupBox *m_gbMall = nullptr;
    QComboBox *m_cbMould = nullptr;
    QLabel *m_imMall = nullptr;
    QGroupBox *m_gbBaksida = nullptr;
    QComboBox *m_cbBack = nullptr;
    QLabel *m_imBak = nullptr;
    QLineEdit *m_eBG = nullptr;
    QLabel *m_imBG = nullptr;
    QCheckBox *m_ckBgNoPrint = nullptr;
    QGroupBox *m_gbChipLayout = nullptr;
    QComboBox *m_cbChipLayout = nullptr;
    QGroupBox *m_gbOther = nullptr;
    QComboBox *m_cbTable = nullptr;
};

// Shows the dialog over settings; true with settings replaced on OK.
bool EditCardSize(CardSizeSettings &settings, const CardSizeContext &context, QWidget *parent = nullptr);

} // namespace vantix::editor
