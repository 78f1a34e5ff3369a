/*
 * Builds the online update wizard as a stack of pages and drives UpdateClient from its buttons.
 * Next acts according to the current page: on Start it searches using the options from the proxy
 * fields, on Found it downloads the ticked entries, and on Install it asks the client to finish.
 * Rows in the file list match entries() by index, so ticking a row writes to the client entry at
 * the same position. Cancel stops the client's work before the dialog closes. RunOnlineUpdate
 * loads and saves the proxy settings around a modal run, and OnlineUpdate builds the settings for
 * the running program.
 */
#include "exchange/update/update_dialog.h"

#include "foundation/language/language.h"
#include "foundation/messages/message_boxes.h"
#include "foundation/text/property_string.h"
#include "foundation/language/translate_form.h"

#include <QCheckBox>
#include <QCoreApplication>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QStackedWidget>
#include <QTreeWidget>
#include <QVBoxLayout>

namespace vantix::exchange {

namespace {

QLabel *namedLabel(const QString &name, const QString &text, QWidget *parent)
{
    // The object name lets TranslateForm and findChild find the label later. Word wrap keeps long
    // hints inside the page width.
    auto *label = new QLabel(text, parent);
    label->setObjectName(name);
    label->setWordWrap(true);
    return label;
}

} // namespace

TdlgGetUpdate::TdlgGetUpdate(UpdateContext context, QWidget *parent)
    : QDialog(parent)
    , m_client(std::move(context))
{
    setObjectName(QStringLiteral("dlgGetUpdate"));
    setWindowTitle(QStringLiteral("Uppdatera"));
    resize(560, 400);
    auto *layout = new QVBoxLayout(this);
    nb = new QStackedWidget(this);
    nb->setObjectName(QStringLiteral("nb"));
    layout->addWidget(nb, 1);

    // addPage gives each page its bold heading in a vertical column, and the widgets added here go
    // below that heading.
    QWidget *start = addPage(Start, QStringLiteral("tsStart"), QStringLiteral("Uppdatera online"));
    start->layout()->addWidget(namedLabel(
        QStringLiteral("lStartHint"),
        QStringLiteral("Klicka på \"nästa\" för att söka efter uppdateringar till detta program."), start));
    cbUseProxy = new QCheckBox(QStringLiteral("Använd proxy"), start);
    cbUseProxy->setObjectName(QStringLiteral("cbUseProxy"));
    start->layout()->addWidget(cbUseProxy);
    auto *proxyForm = new QFormLayout;
    // Names the label "l"+name and the edit "ed"+name, and writes both pointers back into the
    // members through the reference parameters.
    const auto addEdit = [&](QLabel *&label, QLineEdit *&edit, const QString &name, const QString &caption) {
        label = namedLabel(QStringLiteral("l") + name, caption, start);
        edit = new QLineEdit(start);
        edit->setObjectName(QStringLiteral("ed") + name);
        proxyForm->addRow(label, edit);
    };
    addEdit(lAddress, edAddress, QStringLiteral("Address"), QStringLiteral("Adress"));
    addEdit(lPort, edPort, QStringLiteral("Port"), QStringLiteral("Port"));
    addEdit(lUserId, edUserId, QStringLiteral("UserId"), QStringLiteral("AnvändarID"));
    addEdit(lPassword, edPassword, QStringLiteral("Password"), QStringLiteral("Lösenord"));
    edPassword->setEchoMode(QLineEdit::Password);
    // The cast is needed because QLayout has no addLayout; addPage always gives a page a
    // QVBoxLayout.
    static_cast<QVBoxLayout *>(start->layout())->addLayout(proxyForm);

    QWidget *connecting =
        addPage(Connect, QStringLiteral("tsConnect"), QStringLiteral("Ansluter till server"));
    connecting->layout()->addWidget(
        namedLabel(QStringLiteral("lWait"), QStringLiteral("Var god vänta..."), connecting));
    // The NotFound heading is looked up by the name addPage built from page number 2, so
    // showSearchFailure can later replace its text.
    lNotFound = addPage(NotFound, QStringLiteral("tsError"), QStringLiteral("Kunde inte hitta någon uppdatering"))
                    ->findChild<QLabel *>(QStringLiteral("lTitle2"));

    QWidget *found = addPage(Found, QStringLiteral("tsFound"), QStringLiteral("Uppdatering hittad"));
    found->layout()->addWidget(namedLabel(QStringLiteral("lFoundHint"),
                                          QStringLiteral("Klicka på \"Nästa\" för att förtsätta."), found));
    lvFileList = new QTreeWidget(found);
    lvFileList->setObjectName(QStringLiteral("lvFileList"));
    lvFileList->setRootIsDecorated(false);
    lvFileList->setHeaderLabels({QStringLiteral("Filnamn"), QStringLiteral("Storlek"), QStringLiteral("Typ"),
                                 QStringLiteral("Datum")});
    found->layout()->addWidget(lvFileList);

    QWidget *downloading =
        addPage(Download, QStringLiteral("tsDownload"), QStringLiteral("Laddar hem uppdatering"));
    lProgress = namedLabel(QStringLiteral("lProgress"), QString(), downloading);
    pbDownload = new QProgressBar(downloading);
    pbDownload->setObjectName(QStringLiteral("pbDownload"));
    pbDownload->setRange(0, 100);
    mLog = new QPlainTextEdit(downloading);
    mLog->setObjectName(QStringLiteral("mLog"));
    mLog->setReadOnly(true);
    downloading->layout()->addWidget(lProgress);
    downloading->layout()->addWidget(pbDownload);
    downloading->layout()->addWidget(mLog);

    QWidget *install = addPage(Install, QStringLiteral("tsInstall"), QStringLiteral("Nedladdning slutförd"));
    install->layout()->addWidget(
        namedLabel(QStringLiteral("lInstallHint"),
                   QStringLiteral("Klicka på \"Slutför\" för att genomföra uppdateringen"), install));
    lRestart =
        namedLabel(QStringLiteral("lRestart"), QStringLiteral("Programmet kommer att startas om"), install);
    install->layout()->addWidget(lRestart);

    auto *buttons = new QHBoxLayout;
    buttons->addStretch();
    btBack = new QPushButton(QStringLiteral("Föregående"), this);
    btBack->setObjectName(QStringLiteral("btBack"));
    btNext = new QPushButton(QStringLiteral("Nästa"), this);
    btNext->setObjectName(QStringLiteral("btNext"));
    btNext->setDefault(true);
    btCancel = new QPushButton(QStringLiteral("Avbryt"), this);
    btCancel->setObjectName(QStringLiteral("btCancel"));
    buttons->addWidget(btBack);
    buttons->addWidget(btNext);
    buttons->addWidget(btCancel);
    layout->addLayout(buttons);

    // Translation runs after every widget exists and before Next's caption is stored, so
    // m_nextCaption holds the translated caption that backClicked restores.
    TranslateForm(this, {}, true);
    m_nextCaption = btNext->text();
    const QString title = GetPropValue(QStringLiteral("apptitle"), m_client.context().settings);
    // The apptitle from the settings is appended to the window title only when it is set.
    if (!title.isEmpty())
        setWindowTitle(windowTitle() + ' ' + title);

    connect(btNext, &QPushButton::clicked, this, &TdlgGetUpdate::nextClicked);
    connect(btBack, &QPushButton::clicked, this, &TdlgGetUpdate::backClicked);
    connect(btCancel, &QPushButton::clicked, this, &TdlgGetUpdate::reject);
    connect(cbUseProxy, &QCheckBox::toggled, this, &TdlgGetUpdate::proxyToggled);
    connect(lvFileList, &QTreeWidget::itemChanged, this, &TdlgGetUpdate::entryChanged);
    // Starts with the proxy fields disabled and the wizard on Start, with Back off.
    proxyToggled(false);
    backClicked();
}

QWidget *TdlgGetUpdate::addPage(Page page, const QString &name, const QString &title)
{
    auto *widget = new QWidget(nb);
    widget->setObjectName(name);
    auto *column = new QVBoxLayout(widget);
    // The heading's name carries the page number, so NotFound gives "lTitle2". The numbers have
    // gaps (Download is 6), so pages are kept in m_pages by number, not by stack position.
    QLabel *heading = namedLabel(QStringLiteral("lTitle") + QString::number(int(page)), title, widget);
    QFont bold = heading->font();
    bold.setBold(true);
    heading->setFont(bold);
    column->addWidget(heading);
    nb->addWidget(widget);
    m_pages[page] = widget;
    return widget;
}

int TdlgGetUpdate::page() const
{
    // Finds the number by comparing widgets; a current widget not held in m_pages counts as Start.
    for (const auto &[number, widget] : m_pages)
        if (widget == nb->currentWidget())
            return number;
    return Start;
}

void TdlgGetUpdate::showPage(Page page)
{
    // at() throws for a page that was never added.
    nb->setCurrentWidget(m_pages.at(page));
}

void TdlgGetUpdate::loadProxySettings(const UpdateProxySettings &settings)
{
    // While m_loading is set, proxyToggled enables the fields but does not offer the system proxy.
    m_loading = true;
    edAddress->setText(settings.address);
    edPort->setText(settings.port);
    edUserId->setText(settings.userId);
    edPassword->setText(settings.password);
    cbUseProxy->setChecked(settings.useProxy);
    proxyToggled(settings.useProxy);
    m_loading = false;
}

UpdateProxySettings TdlgGetUpdate::proxySettings() const
{
    return {edAddress->text(), edPort->text(), edUserId->text(), edPassword->text(), cbUseProxy->isChecked()};
}

void TdlgGetUpdate::proxyToggled(bool on)
{
    for (QWidget *w : std::initializer_list<QWidget *>{lAddress, lPort, lUserId, lPassword, edAddress, edPort,
                                                       edUserId, edPassword})
        w->setEnabled(on);
    if (!on || m_loading)
        return;
    // SystemProxyToOffer decides from the current fields and the http_proxy variable whether there
    // is anything to offer; with no offer, nothing is asked.
    const auto offer =
        SystemProxyToOffer(edAddress->text(), edPort->text(), qEnvironmentVariable("http_proxy"));
    if (!offer)
        return;
    const QString question = TranslateText(QStringLiteral("Proxy settings found in registry."),
                                           QStringLiteral("Hittade proxyinställningar i registret.")) +
                             QStringLiteral("\r\n") + lAddress->text() + QStringLiteral(": ") + offer->host +
                             QStringLiteral("  ") + lPort->text() + QStringLiteral(": ") + offer->port +
                             QStringLiteral("\r\n") +
                             TranslateText(QStringLiteral("Do you want to use these settings?"),
                                           QStringLiteral("Vill du använda dessa inställningar?"));
    // Only Yes overwrites the address and port. The user id and password are left unchanged.
    if (ShowMessageBox(question, MbIconQuestion, MbYesNo) == IdYes) {
        edAddress->setText(offer->host);
        edPort->setText(offer->port);
    }
}

void TdlgGetUpdate::nextClicked()
{
    // Next does nothing on Connect, NotFound and Download.
    switch (page()) {
    case Start:
        search();
        break;
    case Found:
        download();
        break;
    case Install:
        finish();
        break;
    default:
        break;
    }
}

void TdlgGetUpdate::backClicked()
{
    // Back always returns to Start and restores Next's caption, which download changes to the
    // finishing caption.
    showPage(Start);
    btNext->setText(m_nextCaption);
    btNext->setEnabled(true);
    btBack->setEnabled(false);
}

void TdlgGetUpdate::search()
{
    btNext->setEnabled(false);
    btBack->setEnabled(false);
    showPage(Connect);
    lvFileList->clear();
    const bool found = m_client.search(ProxyOptionsOf(proxySettings()));
    // A cancelled client means reject has already closed the dialog, so nothing more is shown.
    if (m_client.cancelled())
        return;
    fillFileList();
    btBack->setEnabled(true);
    btNext->setEnabled(m_client.anyTicked());
    // The Found page appears when the package was found or any entry is ticked, so ticked files
    // are offered without a package. NotFound appears only when there is neither.
    if (!found && !m_client.anyTicked())
        showSearchFailure();
    showPage(found || m_client.anyTicked() ? Found : NotFound);
}

// A server that was not reached or answered with an error is told as such;
// "no update" only when it answered that it has no package.
void TdlgGetUpdate::showSearchFailure()
{
    // The heading's first text is saved once, so a later search with an empty failure text shows
    // "no update" again instead of an old failure.
    if (m_notFoundText.isEmpty())
        m_notFoundText = lNotFound->text();
    const QString failure = m_client.searchFailureText();
    lNotFound->setText(failure.isEmpty() ? m_notFoundText : failure);
}

void TdlgGetUpdate::fillFileList()
{
    // m_filling keeps entryChanged out while setCheckState fires itemChanged for each new item.
    m_filling = true;
    lvFileList->clear();
    for (const UpdateEntry &entry : m_client.entries()) {
        // Rows are added in entries() order, and entryChanged relies on that order for its row
        // index.
        auto *item = new QTreeWidgetItem(lvFileList, {entry.caption, entry.size, entry.type, entry.date});
        item->setFlags(item->flags() | Qt::ItemIsUserCheckable);
        item->setCheckState(0, entry.ticked ? Qt::Checked : Qt::Unchecked);
    }
    lvFileList->header()->resizeSections(QHeaderView::ResizeToContents);
    m_filling = false;
}

void TdlgGetUpdate::entryChanged(QTreeWidgetItem *item, int column)
{
    // Only column 0 holds the checkbox, so changes to other columns are ignored.
    if (m_filling || column != 0)
        return;
    const int row = lvFileList->indexOfTopLevelItem(item);
    // A row with no matching entry is ignored instead of indexing past the vector.
    if (row < 0 || std::size_t(row) >= m_client.entries().size())
        return;
    m_client.entries()[std::size_t(row)].ticked = item->checkState(0) == Qt::Checked;
    btNext->setEnabled(m_client.anyTicked());
}

void TdlgGetUpdate::download()
{
    showPage(Download);
    btNext->setEnabled(false);
    btBack->setEnabled(false);
    lRestart->setVisible(false);
    UpdateClient::DownloadReport report;
    // Shows, for example, "Manual - 42 % downloaded" and sets the bar to 42.
    report.progress = [this](const UpdateEntry &entry, int percent) {
        lProgress->setText(entry.caption + QStringLiteral(" - ") + QString::number(percent) +
                           QStringLiteral(" % ") +
                           TranslateText(QStringLiteral("downloaded"), QStringLiteral("nedladdat")));
        pbDownload->setValue(percent);
    };
    report.log = [this](const QString &line) { mLog->appendPlainText(line); };
    const bool any = m_client.download(report);
    if (m_client.cancelled())
        return;
    // When no file arrived with a valid signature, the Download page stays up with its log. Only
    // Back is enabled, to start again.
    if (!any) {
        btNext->setEnabled(false);
        btBack->setEnabled(true);
        return;
    }
    // The restart note is shown only when the program package arrived.
    lRestart->setVisible(m_client.packageArrived());
    showPage(Install);
    btNext->setText(TranslateText(QStringLiteral("Finnish"), QStringLiteral("Slutför")));
    btNext->setEnabled(true);
    btBack->setEnabled(false);
}

void TdlgGetUpdate::finish()
{
    btNext->setEnabled(false);
    // true means the restart program was started. Otherwise done(NoResult) closes with 7, which
    // RunOnlineUpdate does not count as Accepted.
    if (m_client.finish())
        accept();
    else
        done(NoResult);
}

void TdlgGetUpdate::reject()
{
    // The client is cancelled first, so the running request or package stops before the dialog
    // closes.
    m_client.cancel();
    QDialog::reject();
}

bool RunOnlineUpdate(const UpdateContext &context)
{
    TdlgGetUpdate dialog(context);
    dialog.loadProxySettings(LoadUpdateProxySettings(context.programFolder));
    const int result = dialog.exec();
    // The settings are saved after any result, including a cancel.
    SaveUpdateProxySettings(context.programFolder, dialog.proxySettings());
    return result == QDialog::Accepted;
}

bool OnlineUpdate()
{
    // The settings carry this process's id as Apphandle and the program title as apptitle.
    QString settings =
        SetPropValue(QStringLiteral("Apphandle"), QString::number(QCoreApplication::applicationPid()), {});
    settings = SetPropValue(QStringLiteral("apptitle"), ApplicationTitle(), settings);
    return RunOnlineUpdate(RunningProgramUpdateContext(settings));
}

} // namespace vantix::exchange
