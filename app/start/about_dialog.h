#pragma once

#include <QDialog>
#include <QImage>
#include <QString>

class QLabel;

namespace vantix {
class TuvLabel;
}

// The about box: version, support links, an information and a customer
// line, and the machine's physical memory; its small picture shows who and
// where the workstation is.
namespace vantix::app {

// The link texts shown when the caller gives none.
inline constexpr char kDefaultAboutWeb[] = "www.example.com";
inline constexpr char kDefaultAboutMail[] = "info@example.com";

// "#,##0 MB" of a byte count; "" when it is unknown (negative).
QString MemoryMegabytesText(qint64 bytes);
// The four lines of the workstation information.
QString WorkstationInfoText(const QString &user, const QString &domain, const QString &machine,
                            const QString &localIp);
// The last IPv4 address the host name resolves to; "" when none.
QString LocalIPv4Address();

class AboutDialog : public QDialog
{
    Q_OBJECT
public:
    AboutDialog(const QString &web, const QString &mail, const QString &version, const QString &info,
                const QImage &logo, const QString &customer, qint64 physicalMemory, QWidget *parent = nullptr);

    void showWorkstationInfo();

    QLabel *versionLabel() const { return m_version; }
    TuvLabel *webLink() const { return m_web; }
    TuvLabel *mailLink() const { return m_mail; }
    QLabel *infoLabel() const { return m_info; }
    QWidget *customerPanel() const { return m_customerPanel; }
    QLabel *customerLabel() const { return m_customer; }
    QLabel *memoryLabel() const { return m_memory; }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    QLabel *m_version;
    TuvLabel *m_web;
    TuvLabel *m_mail;
    QLabel *m_info;
    QLabel *m_picture;
    QLabel *m_logo;
    QWidget *m_customerPanel;
    QLabel *m_customer;
    QLabel *m_memory;
};

// Shows the about box; always true.
bool ShowAbout(const QString &web, const QString &mail, const QString &version, const QString &info,
               const QImage &logo, const QString &customer);

} // namespace vantix::app
