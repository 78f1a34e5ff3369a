#pragma once

#include "exchange/update/update_client.h"
#include "exchange/update/update_proxy_settings.h"

#include <QDialog>

#include <map>

class QCheckBox;
class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QProgressBar;
class QPushButton;
class QStackedWidget;
class QTreeWidget;
class QTreeWidgetItem;

// The online update wizard: a thin window over UpdateClient.
namespace vantix::exchange {

class TdlgGetUpdate : public QDialog
{
    Q_OBJECT
public:
    // The pages, numbered as the notebook's pages.
    enum Page { Start = 0, Connect = 1, NotFound = 2, Found = 3, Download = 6, Install = 7 };
    // Closed without a restart ("No").
    static constexpr int NoResult = 7;

    explicit TdlgGetUpdate(UpdateContext context, QWidget *parent = nullptr);

    // Loading does not offer the system proxy.
    void loadProxySettings(const UpdateProxySettings &settings);
    UpdateProxySettings proxySettings() const;
    int page() const;
    UpdateClient &client() { return m_client; }

    QStackedWidget *nb;
    QCheckBox *cbUseProxy;
    QLabel *lAddress;
    QLabel *lPort;
    QLabel *lUserId;
    QLabel *lPassword;
    QLineEdit *edAddress;
    QLineEdit *edPort;
    QLineEdit *edUserId;
    QLineEdit *edPassword;
    QTreeWidget *lvFileList;
    QLabel *lProgress;
    QProgressBar *pbDownload;
    QPlainTextEdit *mLog;
    QLabel *lRestart;
    QLabel *lNotFound; // page 2's heading: "no update", or why the server failed
    QPushButton *btBack;
    QPushButton *btNext;
    QPushButton *btCancel;

public slots:
    void reject() override;

private:
    QWidget *addPage(Page page, const QString &name, const QString &title);
    QString m_notFoundText; // page 2's heading as shown before any failure
    void showPage(Page page);
    void nextClicked();
    void backClicked();
    void search();
    void download();
    void finish();
    void fillFileList();
    void showSearchFailure();
    void entryChanged(QTreeWidgetItem *item, int column);
    void proxyToggled(bool on);

    UpdateClient m_client;
    std::map<int, QWidget *> m_pages;
    QString m_nextCaption;
    bool m_loading = false;
    bool m_filling = false;
};

// Runs the wizard for the context: loads "UpdateOnline.cfg", shows the
// form modally, saves the proxy settings whatever the outcome. True only
// when the restart program was started.
bool RunOnlineUpdate(const UpdateContext &context);

// The main window's "Uppdatera online..." command: the wizard for the
// running program. True when the program should now close (the restart
// program takes over).
bool OnlineUpdate();

} // namespace vantix::exchange
