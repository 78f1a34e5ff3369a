#pragma once

#include "printing/stripe_settings/stripe_settings.h"

#include <QDialog>

#include <array>

class QCheckBox;
class QComboBox;
class QLineEdit;
class QStackedWidget;

// The magnetic stripe settings dialog: a printer type (or own texts), the
// start and stop texts of the three tracks and whether the stripe is encoded.
namespace vantix::printing {

class TdlgMagEncoderSettings : public QDialog
{
    Q_OBJECT
public:
    explicit TdlgMagEncoderSettings(QWidget *parent = nullptr);

    void setForm(const MagEncodeForm &form);
    MagEncodeForm form() const;

    QComboBox *typeCombo() const { return m_type; }
    QStackedWidget *pages() const { return m_pages; }
    QLineEdit *startEdit(int track) const { return m_start[track]; }
    QLineEdit *stopEdit(int track) const { return m_stop[track]; }
    QLineEdit *fixedStartEdit(int track) const { return m_fixedStart[track]; }
    QLineEdit *fixedStopEdit(int track) const { return m_fixedStop[track]; }
    QCheckBox *activeBox() const { return m_active; }

private:
    void typeChanged(int type);

    QComboBox *m_type;
    QStackedWidget *m_pages;
    std::array<QLineEdit *, 3> m_start{};
    std::array<QLineEdit *, 3> m_stop{};
    std::array<QLineEdit *, 3> m_fixedStart{};
    std::array<QLineEdit *, 3> m_fixedStop{};
    QCheckBox *m_active;
};

// True on OK with settings rewritten; Cancel leaves them unchanged.
bool EditMagEncodeSettings(QString &settings);

} // namespace vantix::printing
