#pragma once

#include <QObject>
#include <QString>

#include <functional>

// The commands that change how the whole program works: common settings,
// users and rights, the own password, about, online update, the manual,
// logging out, the "&Data" menu and the client and permit field setup.
namespace vantix::app {

struct MainWindowUi;
class WindowContext;

// What the window read at start-up that the commands show.
struct OptionWindowTexts
{
    std::function<QString()> aboutWeb;
    std::function<QString()> aboutMail;
    std::function<QString()> aboutSupport;
    // The manual found in the program folder, empty when none.
    std::function<QString()> manualFile;
};

class OptionCommandGroup : public QObject
{
    Q_OBJECT
public:
    // Connects its commands of the frame (the options, help and data menus,
    // log-out) at once.
    OptionCommandGroup(WindowContext &window, const MainWindowUi &ui, OptionWindowTexts texts,
                       QObject *parent);

    void miCommonSettingsClick();
    void miUsersClick();
    void miRightsClick();
    void miChangePasswordClick();
    void miAboutClick();
    void miOnlineUpdateClick();
    void miManualClick();
    void miLogoutClick();
    // Opening "&Data": packing is offered for a database that can be packed.
    void miDataClick();
    // "Kunduppgifter..." and "Tillståndsuppgifter...".
    void miDataFieldsClientClick();
    void miDataFieldsPermitClick();

signals:
    // The steps of other parts of the window; each is done before the
    // command goes on.
    void automaticSearchChanged(bool enabled);
    void batchWorkNeedsProject();
    void reportMenuOutdated();
    void groupListOutdated();
    void groupPanelOutdated();
    void rightsCatalogueOutdated();
    void userDbRulesOutdated(bool refresh);
    // Nobody logged in again: the window saves as when it closes.
    void closingWithoutLogin();
    // A new login: the window keeps the line and shows it in its caption.
    void loginLineChanged(const QString &line);
    // The manual looked for again after an online update.
    void manualFileChanged(const QString &file);

private:
    // Labels, hidden columns and the editor's input order after OK.
    void takeDataFieldResults(int &inputLayout, QString &inputFieldOrder);

    WindowContext &m_window;
    const MainWindowUi &m_ui;
    const OptionWindowTexts m_texts;
};

} // namespace vantix::app
