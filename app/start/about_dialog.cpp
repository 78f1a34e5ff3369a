/*
 * Builds and runs the About dialog: a logo, the version, web and mail links, an info line, a
 * licence panel and the physical memory size. The constructor creates named widgets with their
 * default captions, translates the form, and only then fills in the values passed to it. An event
 * filter on the two links and the small picture turns a left click into opening a web address, a
 * mail address, or a box with the workstation's user, domain, machine and IPv4 address. The free
 * helper functions format these texts.
 */
#include "app/start/about_dialog.h"

#include "foundation/messages/message_boxes.h"
#include "foundation/numbers/number_format.h"
#include "foundation/controls/panel_controls.h"
#include "foundation/system/system_account.h"
#include "foundation/language/translate_form.h"
#include "platform/memory_status.h"

#include <QDesktopServices>
#include <QDialogButtonBox>
#include <QFrame>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QHostAddress>
#include <QHostInfo>
#include <QLabel>
#include <QMouseEvent>
#include <QPushButton>
#include <QUrl>
#include <QVBoxLayout>

namespace vantix::app {

namespace {

// A QLabel draws its text in the palette's WindowText colour, so changing that role recolours the
// link.
void SetLinkColour(QLabel *label, const QColor &colour)
{
    QPalette palette = label->palette();
    palette.setColor(QPalette::WindowText, colour);
    label->setPalette(palette);
}

// Bold, hand cursor, dark blue, and blue while the mouse is over it; the TuvLabel enter and leave
// signals pass the label to recolour.
TuvLabel *LinkLabel(const char *name, const QString &text, QWidget *parent)
{
    auto *link = new TuvLabel(text, parent);
    link->setObjectName(QString::fromLatin1(name));
    QFont font = link->font();
    font.setBold(true);
    link->setFont(font);
    link->setCursor(Qt::PointingHandCursor);
    SetLinkColour(link, Qt::darkBlue);
    QObject::connect(link, &TuvLabel::mouseEnter, link, [](TuvLabel *l) { SetLinkColour(l, Qt::blue); });
    QObject::connect(link, &TuvLabel::mouseLeave, link, [](TuvLabel *l) { SetLinkColour(l, Qt::darkBlue); });
    return link;
}

QLabel *NamedLabel(const char *name, const QString &text, QWidget *parent)
{
    auto *label = new QLabel(text, parent);
    label->setObjectName(QString::fromLatin1(name));
    return label;
}

} // namespace

// Integer division truncates before formatting: 1,600,000,000 bytes gives 1525 and not 1526. A
// negative count, which is taken as unknown, gives an empty text.
QString MemoryMegabytesText(qint64 bytes)
{
    if (bytes < 0)
        return {};
    return FormatFloat(QStringLiteral("#,##0"), double(bytes / 1048576)) + QStringLiteral(" MB");
}

// Four "Name: value" lines joined with CRLF, in the order user, domain, machine, IP.
QString WorkstationInfoText(const QString &user, const QString &domain, const QString &machine,
                            const QString &localIp)
{
    return QStringList{QStringLiteral("Username: ") + user, QStringLiteral("Domain: ") + domain,
                       QStringLiteral("Machine: ") + machine, QStringLiteral("LocalIP: ") + localIp}
        .join(QStringLiteral("\r\n"));
}

// QHostInfo::fromName blocks while it resolves. Of several IPv4 addresses the last one listed is
// returned, and the result is empty when there is none.
QString LocalIPv4Address()
{
    const QHostInfo info = QHostInfo::fromName(QHostInfo::localHostName());
    QString last;
    for (const QHostAddress &address : info.addresses())
        if (address.protocol() == QAbstractSocket::IPv4Protocol)
            last = address.toString();
    return last;
}

AboutDialog::AboutDialog(const QString &web, const QString &mail, const QString &version, const QString &info,
                         const QImage &logo, const QString &customer, qint64 physicalMemory, QWidget *parent)
    : QDialog(parent)
{
    setObjectName(QStringLiteral("dlgImAbout"));
    setWindowTitle(QStringLiteral("Om"));
    auto *layout = new QVBoxLayout(this);
    auto *top = new QHBoxLayout;
    auto *logoPanel = new QFrame(this);
    logoPanel->setObjectName(QStringLiteral("paLogo"));
    logoPanel->setFrameShape(QFrame::Panel);
    logoPanel->setFrameShadow(QFrame::Sunken);
    auto *logoLayout = new QVBoxLayout(logoPanel);
    // The logo is shown at a fixed 128 by 96 and scaled to fit; a null image leaves the space
    // empty.
    m_logo = NamedLabel("Image2", {}, logoPanel);
    m_logo->setProperty(kTranslateAsProperty, QStringLiteral("image"));
    m_logo->setFixedSize(128, 96);
    m_logo->setScaledContents(true);
    if (!logo.isNull())
        m_logo->setPixmap(QPixmap::fromImage(logo));
    logoLayout->addWidget(m_logo);
    top->addWidget(logoPanel);

    auto *text = new QGridLayout;
    m_version = NamedLabel("laVersion", QStringLiteral("Version:"), this);
    text->addWidget(m_version, 0, 0, 1, 2);
    text->addWidget(NamedLabel("laWeb", QStringLiteral("Websida:"), this), 1, 0);
    // The built-in web and mail texts stay in place unless the arguments given are non-empty.
    m_web = LinkLabel("TuvLabel1", QString::fromLatin1(kDefaultAboutWeb), this);
    text->addWidget(m_web, 1, 1);
    text->addWidget(NamedLabel("laMail", QStringLiteral("E-post:"), this), 2, 0);
    m_mail = LinkLabel("TuvLabel2", QString::fromLatin1(kDefaultAboutMail), this);
    text->addWidget(m_mail, 2, 1);
    m_info = NamedLabel("laInfo", {}, this);
    text->addWidget(m_info, 3, 0, 1, 2);
    top->addLayout(text, 1);
    m_picture = NamedLabel("Image1", {}, this);
    m_picture->setProperty(kTranslateAsProperty, QStringLiteral("image"));
    m_picture->setFixedSize(16, 16);
    m_picture->setCursor(Qt::PointingHandCursor);
    top->addWidget(m_picture, 0, Qt::AlignTop);
    layout->addLayout(top);

    m_customerPanel = new QFrame(this);
    m_customerPanel->setObjectName(QStringLiteral("paLicinfo"));
    auto *customerLayout = new QVBoxLayout(m_customerPanel);
    customerLayout->addWidget(NamedLabel("laLicensed", QStringLiteral("Licensierad till:"), m_customerPanel));
    m_customer = NamedLabel("laCustomer", {}, m_customerPanel);
    QFont bold = m_customer->font();
    bold.setBold(true);
    m_customer->setFont(bold);
    customerLayout->addWidget(m_customer);
    layout->addWidget(m_customerPanel);

    auto *bottom = new QHBoxLayout;
    bottom->addWidget(NamedLabel("laMemCaption", QStringLiteral("Fysiskt minne tillgängligt:"), this));
    m_memory = NamedLabel("laMem", {}, this);
    m_memory->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    bottom->addWidget(m_memory, 1);
    auto *ok = new QPushButton(QStringLiteral("OK"), this);
    ok->setObjectName(QStringLiteral("btOK"));
    ok->setDefault(true);
    connect(ok, &QPushButton::clicked, this, &QDialog::accept);
    bottom->addWidget(ok);
    layout->addLayout(bottom);

    // Translation runs before the values are filled in, so the version is appended to the caption
    // as translated.
    TranslateForm(this, QStringLiteral("TuvLabel1;TuvLabel2"), true);
    m_memory->setText(MemoryMegabytesText(physicalMemory));
    m_version->setText(m_version->text() + QLatin1Char(' ') + version);
    if (!web.isEmpty())
        m_web->setText(web);
    if (!mail.isEmpty())
        m_mail->setText(mail);
    m_info->setText(info);
    m_customer->setText(customer);
    // The licence panel is hidden when no customer name is given.
    m_customerPanel->setVisible(!customer.isEmpty());
    for (QWidget *w : {static_cast<QWidget *>(m_web), static_cast<QWidget *>(m_mail), static_cast<QWidget *>(m_picture)})
        w->installEventFilter(this);
    adjustSize();
}

bool AboutDialog::eventFilter(QObject *watched, QEvent *event)
{
    if (event->type() == QEvent::MouseButtonRelease &&
        static_cast<QMouseEvent *>(event)->button() == Qt::LeftButton) {
        if (watched == m_web)
            QDesktopServices::openUrl(QUrl(QStringLiteral("http://") + m_web->text()));
        else if (watched == m_mail)
            QDesktopServices::openUrl(QUrl(QStringLiteral("mailto:") + m_mail->text()));
        else if (watched == m_picture)
            showWorkstationInfo();
    }
    // The base result is returned, so the click is still delivered to the label.
    return QDialog::eventFilter(watched, event);
}

void AboutDialog::showWorkstationInfo()
{
    ShowInfo(WorkstationInfoText(GetUserNameText(), GetUserDomain(), GetComputerNameText(), LocalIPv4Address()));
}

// Runs the dialog modally with the total physical memory and returns true whatever way it is
// closed.
bool ShowAbout(const QString &web, const QString &mail, const QString &version, const QString &info,
               const QImage &logo, const QString &customer)
{
    AboutDialog dialog(web, mail, version, info, logo, customer,
                       platform::GetMemoryStatusValue(platform::TotalPhysicalMemory));
    dialog.exec();
    return true;
}

} // namespace vantix::app
