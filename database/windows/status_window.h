#pragma once

#include <QDialog>
#include <QImage>
#include <QString>

class QLabel;

// The small modeless window that tells what the program is doing while it
// starts and opens a project: a picture, a note line, and a status line
// with the version text at its right.
namespace vantix::database {

// Set by the main window before the window is shown.
extern QString StatusVersionText;

class StatusWindow : public QDialog
{
    Q_OBJECT
public:
    StatusWindow(const QString &caption, const QString &note, const QImage &picture,
                 QWidget *parent = nullptr);

    void setStatus(const QString &text);
    QString status() const;
    QString note() const;
    QString versionText() const;
    bool hasPicture() const;
    QWidget *notePanel() const { return m_notePanel; }
    QWidget *statusPanel() const { return m_statusPanel; }
    QWidget *picturePanel() const { return m_picturePanel; }

private:
    void fitToStatus();

    QWidget *m_picturePanel;
    QLabel *m_image;
    QWidget *m_notePanel;
    QLabel *m_note;
    QWidget *m_statusPanel;
    QLabel *m_status;
    QLabel *m_version;
};

// Creates and shows the window unless it exists (caption empty: the
// application title; note empty: no note line; a null picture: none), then
// sets the status text.
void ShowStatusWindow(const QString &caption, const QString &status, const QString &note,
                      const QImage &picture);
// For a step that holds the event loop next (a compaction): gives the
// window system its events until it shows the window (at most 2 s), so
// that the window is drawn while the step waits. Nothing else waits for
// that: the program's start and a card printed go on at once.
void WaitUntilStatusWindowShows();
// Sets the status text, showing the window first when there is none;
// the window widens for a longer text.
void SetStatusText(const QString &text);
void CloseStatusWindow();
// The window while it exists, else null.
StatusWindow *CurrentStatusWindow();

} // namespace vantix::database
