/*
 * Tests the on-screen layout view: finding the host window's named components, building a layout's
 * front and back controls once per window and layout, caching parsed layout files, zoom and
 * centring, filling records with values and a photo, sizing the photo and signature panels, and
 * the field-name and built-in value lists. A `HostWindow` builds the widget tree that
 * `FindLayoutViewHost` searches by object name. `ShowLayoutOnForm` builds the controls into that
 * host, and `ArrangeLayoutView` and `ShowRecordInLayoutView` then place them and fill them. Layout
 * directory, displayed layout, view values, the layout cache, card display and zoom state are all
 * globals, so the fixture resets every one of them after each test. `FileOpens` uses inotify to
 * count how often a layout file is opened, which proves that an unreadable file is never served
 * from the cache.
 */
#include "database/card_database.h"
#include "database/fields/card_fields.h"
#include "database/cards/notes.h"
#include "foundation/format_settings.h"
#include "foundation/messages/message_sink.h"
#include "foundation/text/property_string.h"
#include "layout/elements/element_controls.h"
#include "layout/images/graphic.h"
#include "printing/card_view/card_display.h"
#include "printing/card_view/layout_controls.h"
#include "printing/layouts/layout_queries.h"
#include "printing/card_view/layout_view.h"
#include "printing/card_view/layout_view_names.h"
#include "printing/card_view/layout_view_values.h"
#include "printing/engine/object_geometry.h"
#include "printing/engine/print_engine.h"
#include "printing/session_values.h"
#include "tests/common/unreadable_file.h"
#include "tests/printing/card_fixture.h"

#include <QFile>
#include <QPointer>
#include <QScrollArea>
#include <QStackedWidget>
#include <QToolButton>
#include <gtest/gtest.h>

#include <sys/inotify.h>
#include <unistd.h>

namespace vantix::printing {
namespace {

using namespace vantix::printing::testing;

// Creates a child of the given type with an object name, because the host lookup finds components
// only by name.
template <class T> T *Named(QWidget *parent, const char *name)
{
    auto *widget = new T(parent);
    widget->setObjectName(QString::fromLatin1(name));
    return widget;
}

// A host window as the main window and the card editor build theirs: the
// card sides in scroll areas on a notebook, the side and zoom buttons, and
// the photo tab with the photo and signature panels.
struct HostWindow
{
    QWidget form;
    QStackedWidget *nbLayout = nullptr;
    QScrollArea *scFram = nullptr;
    QScrollArea *scBak = nullptr;
    QWidget *pFram = nullptr;
    QWidget *pBak = nullptr;
    QWidget *tsPhoto = nullptr;
    QScrollArea *scIm = nullptr;
    layout::ImageControl *imFoto = nullptr;
    layout::ImageControl *imSign = nullptr;

    // Names listed in `left` are left out, so a test can build an incomplete window. For "scIm", a
    // plain widget takes the name, so the lookup finds it with the wrong type. No photo or
    // signature panels are then created either.
    explicit HostWindow(const QStringList &left = {})
    {
        form.setObjectName("TestHost");
        form.resize(900, 600);
        auto *tsLayout = Named<QWidget>(&form, "tsLayout");
        tsLayout->setGeometry(0, 0, 500, 400);
        tsPhoto = Named<QWidget>(&form, "tsPhoto");
        tsPhoto->setGeometry(500, 0, 500, 400);
        nbLayout = Named<QStackedWidget>(tsLayout, "nbLayout");
        nbLayout->setGeometry(0, 0, 500, 400);
        for (const bool front : {true, false}) {
            auto *area = Named<QScrollArea>(nbLayout, front ? "scFram" : "scBak");
            area->setWidget(new QWidget);
            auto *panel = Named<QWidget>(area->widget(), front ? "pFram" : "pBak");
            Named<QWidget>(panel, front ? "imBgFram" : "imBgBak");
            Named<QWidget>(panel, front ? "ImClickFront" : "ImClickBack");
            nbLayout->addWidget(area);
            (front ? scFram : scBak) = area;
            (front ? pFram : pBak) = panel;
        }
        for (const char *name : {"btFront", "btBack", "btLaySize"})
            if (!left.contains(QString::fromLatin1(name)))
                Named<QToolButton>(&form, name);
        if (left.contains("scIm"))
            Named<QWidget>(tsPhoto, "scIm");
        else
            scIm = Named<QScrollArea>(tsPhoto, "scIm");
        if (scIm) {
            scIm->setGeometry(0, 0, 300, 400);
            scIm->setWidget(new QWidget);
            auto *both = Named<QWidget>(scIm->widget(), "pFotoSign");
            imFoto = Named<layout::ImageControl>(Named<QWidget>(both, "paFoto"), "imFoto");
            imSign = Named<layout::ImageControl>(Named<QWidget>(both, "paSign"), "imSign");
        }
        // The form is shown so that geometry, viewport sizes and `isHidden` reflect a real window.
        form.show();
    }
    // Records a test failure with the lookup's error text when the host is not found, and then
    // returns a default host.
    LayoutViewHost host()
    {
        QString error;
        const std::optional<LayoutViewHost> found = FindLayoutViewHost(&form, &error);
        EXPECT_TRUE(found) << error.toStdString();
        return found.value_or(LayoutViewHost());
    }
};

class FakeSession : public SessionValues
{
public:
    QString LoggedInUser() const override { return "eva"; }
    QString LoggedInUserName() const override { return "Eva Ek"; }
    // Only proportion kind 0, the photo, has a ratio; `photoRatio` can be changed by a test.
    double GetProportionRatio(int kind) const override { return kind == 0 ? photoRatio : 0.0; }
    double photoRatio = 1.0;
};

class LayoutViewTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // Writes the standard card's layout files into the temporary directory, with a back side.
        // The layout directory is then pointed there, with a trailing slash.
        card = WriteStandardCard(dir, true, "bakBack\t");
        LayoutDirectory() = dir.path() + "/";
    }
    void TearDown() override
    {
        // Every global the view touches is reset here so that one test's layout, cache or zoom
        // cannot leak into the next.
        SetSessionValues(nullptr);
        LayoutDirectory().clear();
        DisplayedLayout().clear();
        DisplayedLayoutState() = LayoutViewState();
        ClearLayoutViewValues();
        FreeLayoutCache();
        CardDisplay() = CardDisplayState();
        LayoutView() = ScreenView();
    }
    test::TempDir dir;
    TestCard card;
};

TEST_F(LayoutViewTest, AWindowLackingComponentsIsRefusedWithTheirNames)
{
    // The zoom button is missing and scIm has the wrong type, which also leaves imFoto missing.
    HostWindow window({"btLaySize", "scIm"});
    QString error;
    EXPECT_FALSE(FindLayoutViewHost(&window.form, &error));
    // The error names the form in quotes and lists each missing component with the type it should
    // have. Components that are present, such as pFram, are not listed.
    EXPECT_TRUE(error.contains("\"TestHost\"")) << error.toStdString();
    EXPECT_TRUE(error.contains("btLaySize (QAbstractButton)")) << error.toStdString();
    EXPECT_TRUE(error.contains("scIm (QScrollArea)")) << error.toStdString();
    EXPECT_TRUE(error.contains("imFoto (picture)")) << error.toStdString();
    EXPECT_FALSE(error.contains("pFram"));
    // A null form is refused as well.
    EXPECT_FALSE(FindLayoutViewHost(nullptr, &error));

    HostWindow complete;
    EXPECT_TRUE(FindLayoutViewHost(&complete.form, &error));
    // Component names are matched without regard to case.
    EXPECT_EQ(FindFormComponent("PFRAM", &complete.form), complete.pFram) << "names ignore case";
}

TEST_F(LayoutViewTest, TheSameLayoutOnTheSameWindowIsBuiltOnceUnlessForced)
{
    HostWindow window;
    const LayoutViewHost host = window.host();
    ASSERT_TRUE(ShowLayoutOnForm("card", host, false));
    EXPECT_EQ(DisplayedLayout(), "card");
    // The key joins the form's object name and the layout name, so the same layout on another
    // window counts as different.
    EXPECT_EQ(DisplayedLayoutState().DisplayedLayoutKey, "TestHost.card");
    EXPECT_EQ(DisplayedLayoutState().DisplayedLayoutFile, card.front);
    EXPECT_EQ(DisplayedLayoutState().DisplayedLayoutFields, "Name\tCity\t");
    EXPECT_TRUE(host.btBack->isEnabled());
    // The background image is sized to the front panel.
    EXPECT_EQ(host.imBgFram->size(), window.pFram->size());
    // A `QPointer` to the first built control shows whether a later call deleted and rebuilt the
    // controls.
    QPointer<QWidget> first = PanelControls(window.pFram).value(0);
    ASSERT_TRUE(first);

    // "card.KVB" gives the same key, so the extension and its case do not count as a new layout.
    ASSERT_TRUE(ShowLayoutOnForm("card.KVB", host, false));
    EXPECT_TRUE(first) << "the same layout is not built again";
    ASSERT_TRUE(ShowLayoutOnForm("card", host, true));
    EXPECT_FALSE(first) << "forced: built again";

    // A layout with only a card-size record has no back side, so the back button is disabled.
    WriteLayout(dir, "plain.kvb", {"typcsz\twid86\thei54\t"});
    ASSERT_TRUE(ShowLayoutOnForm("plain", host, false));
    EXPECT_FALSE(host.btBack->isEnabled()) << "no back side";

    // An unknown layout hides the notebook, disables the side buttons and clears the displayed
    // layout and its key.
    EXPECT_FALSE(ShowLayoutOnForm("missing", host, false));
    EXPECT_TRUE(window.nbLayout->isHidden());
    EXPECT_FALSE(host.btFront->isEnabled());
    EXPECT_TRUE(DisplayedLayout().isEmpty());
    EXPECT_TRUE(DisplayedLayoutState().DisplayedLayoutKey.isEmpty());
}

// The times a file is opened, as the kernel tells them.
class FileOpens
{
public:
    explicit FileOpens(const QString &file)
        : m_fd(inotify_init1(IN_NONBLOCK))
    {
        if (m_fd >= 0)
            inotify_add_watch(m_fd, QFile::encodeName(file).constData(), IN_OPEN);
    }
    ~FileOpens()
    {
        if (m_fd >= 0)
            close(m_fd);
    }
    FileOpens(const FileOpens &) = delete;
    FileOpens &operator=(const FileOpens &) = delete;
    bool watching() const { return m_fd >= 0; }
    // Drains every queued event and adds the opens to a running total, so each call returns all
    // opens since construction. The read loop ends when the non-blocking read finds nothing more.
    int count()
    {
        // The buffer is aligned for `inotify_event` because events are read in place through a
        // cast.
        alignas(inotify_event) char buffer[4096];
        ssize_t length = 0;
        while ((length = read(m_fd, buffer, sizeof buffer)) > 0)
            for (ssize_t at = 0; at < length;) {
                const auto *event = reinterpret_cast<const inotify_event *>(buffer + at);
                m_opens += (event->mask & IN_OPEN) ? 1 : 0;
                // Each event is followed by its name of `len` bytes, so the next event starts
                // after both.
                at += ssize_t(sizeof(inotify_event) + event->len);
            }
        return m_opens;
    }

private:
    int m_fd;
    int m_opens = 0;
};

// A layout that can no longer be read is said for every card shown with
// it, never drawn from what the view or the engine built before: each card
// shown opens the file once, and its lines are parsed again only when its
// name or modification time changes.
TEST_F(LayoutViewTest, ALayoutThatCannotBeReadNowIsSaidForEveryCardNotDrawnFromTheCache)
{
    HostWindow window;
    const LayoutViewHost host = window.host();
    ASSERT_TRUE(ShowLayoutOnForm("card", host, false));
    // `layoutLoads` counts how many times the engine has parsed a layout. It is sampled here to
    // compare later shows against.
    const int parsed = Engine().layoutLoads;
    {
        FileOpens opens(card.front);
        ASSERT_TRUE(opens.watching());
        for (int shown = 1; shown <= 3; ++shown) {
            ASSERT_TRUE(ShowLayoutOnForm("card", host, false));
            // Each show opens the file exactly once, even though the key is unchanged.
            EXPECT_EQ(opens.count(), shown);
        }
    }
    EXPECT_EQ(Engine().layoutLoads, parsed) << "the same file: not parsed again";

    const QByteArray whole = dir.read("card.kvb");
    // The test is skipped when the file cannot be made unreadable, for example under a user that
    // ignores permissions.
    if (const QString why = test::MakeUnreadable(card.front); !why.isEmpty())
        GTEST_SKIP() << why.toStdString();
    for (int shown = 0; shown < 3; ++shown) {
        // Every attempt fails again with the same message and leaves the view hidden. None of them
        // falls back to the cached controls or the parsed lines.
        EXPECT_FALSE(ShowLayoutOnForm("card", host, false)) << shown;
        EXPECT_EQ(DisplayedLayoutState().LayoutNotShownText,
                  QString::fromUtf8("Layouten card är trasig och går inte att ladda."))
            << shown;
        EXPECT_TRUE(window.nbLayout->isHidden()) << shown;
        EXPECT_FALSE(host.btFront->isEnabled()) << shown;
    }
    EXPECT_EQ(Engine().layoutLoads, parsed) << "nothing to parse in a file that cannot be read";

    // Mended (a new modification time): parsed once, then shown from the cache.
    QFile::remove(card.front);
    dir.write("card.kvb", whole);
    ASSERT_TRUE(ShowLayoutOnForm("card", host, false));
    EXPECT_TRUE(DisplayedLayoutState().LayoutNotShownText.isEmpty());
    EXPECT_FALSE(window.nbLayout->isHidden());
    const int mended = Engine().layoutLoads;
    EXPECT_GT(mended, parsed);
    ASSERT_TRUE(ShowLayoutOnForm("card", host, false));
    EXPECT_EQ(Engine().layoutLoads, mended);
}

// Zoom "fit" on a wide window: the card fills the view's height and is
// centred across the tab; no scroll bars.
TEST_F(LayoutViewTest, ArrangingFitsAndCentresTheCard)
{
    HostWindow window;
    const LayoutViewHost host = window.host();
    ASSERT_TRUE(ShowLayoutOnForm("card", host, false));
    // The zoom button's tag holds the zoom percent; 0 selects fit.
    SetControlTag(host.btLaySize, 0);
    ArrangeLayoutView(host);
    const int zoom = FitLayoutZoom(window.scFram->viewport()->size(), 344, 216);
    EXPECT_EQ(LayoutView().zoomPercent, zoom);
    // The panel width is the card's 344 px scaled by the zoom and rounded to the nearest pixel.
    EXPECT_EQ(window.pFram->width(), int(std::nearbyint(344 * zoom / 100.0)));
    // The panel is centred across a width equal to the photo tab's, which has the same width as
    // the layout tab here.
    EXPECT_EQ(window.pFram->x(), (window.tsPhoto->width() - window.pFram->width()) / 2);
    EXPECT_EQ(window.scFram->horizontalScrollBarPolicy(), Qt::ScrollBarAlwaysOff);
    // The click overlay covers the whole front panel.
    EXPECT_EQ(host.ImClickFront->geometry(), window.pFram->rect());

    SetControlTag(host.btLaySize, 200);
    ArrangeLayoutView(host);
    // At 200 % the card is 688×432, twice 344×216.
    EXPECT_EQ(window.pFram->size(), QSize(688, 432));
    EXPECT_EQ(window.pFram->pos(), QPoint(4, 4)) << "larger than the view: at the margin";
    EXPECT_EQ(window.scFram->horizontalScrollBarPolicy(), Qt::ScrollBarAsNeeded);
    // The scroll widget is at least 696 px wide: the panel plus a 4 px margin on each side.
    EXPECT_GE(window.scFram->widget()->width(), 696);
}

TEST_F(LayoutViewTest, ARecordIsShownWithItsValuesPhotoAndBackSide)
{
    FakeSession session;
    SetSessionValues(&session);
    HostWindow window;
    const LayoutViewHost host = window.host();
    ASSERT_TRUE(ShowLayoutOnForm("card", host, false));
    SetControlTag(host.btLaySize, 100);
    ArrangeLayoutView(host);
    QImage blue(200, 250, QImage::Format_RGB32);
    blue.fill(Qt::blue);
    // A blue picture in imFoto stands for the captured photo, which the front side's photo control
    // should show.
    window.imFoto->setPicture(layout::Graphic::FromBitmap(blue));
    const MemoryCardSource record = StandardRecord(card);
    ShowRecordInLayoutView(record, nullptr, host);

    // Record fields and the session's user values are both available through the view's value
    // lookup.
    EXPECT_EQ(LookupLayoutViewValue("Name"), "Anna Berg");
    EXPECT_EQ(LookupLayoutViewValue("User"), "eva");
    EXPECT_EQ(LookupLayoutViewValue("Username"), "Eva Ek");
    const QImage front = window.pFram->grab().toImage();
    EXPECT_TRUE(IsNear(front.pixel(240, 58), QColor(0, 0, 255))) << "the photo";
    // This rectangle is the box of the name text, as built at four pixels per millimetre.
    EXPECT_GT(CountDark(front, QRect(8, 84, 160, 24)), 30) << "the name";

    // Setting a value redraws the matching text, so an empty name leaves its box blank.
    SetLayoutViewValue("Name", "", host);
    EXPECT_EQ(CountDark(window.pFram->grab().toImage(), QRect(8, 84, 160, 24)), 0) << "typed away";

    // The back panel is drawn only once its scroll area is the notebook's current page.
    window.nbLayout->setCurrentWidget(window.scBak);
    const QImage back = window.pBak->grab().toImage();
    EXPECT_GT(CountDark(back, QRect(20, 20, 240, 32)), 30) << "the back side's text";
}

TEST(PhotoPanels, FollowTheProportionsWithinTheTabsHeight)
{
    const struct
    {
        QSize area;
        double photo;
        bool signature;
        QSize foto, sign, both;
    } cases[] = {
        {{300, 800}, 0.75, true, {296, 410}, {296, 98}, {296, 508}},
        {{300, 400}, 0.75, true, {230, 322}, {230, 82}, {230, 404}},
        {{300, 400}, 0.75, false, {283, 393}, {283, 26}, {283, 393}},
        {{300, 800}, 1.0, false, {296, 314}, {296, 26}, {296, 314}},
        {{10, 10}, 0.75, true, {8, 26}, {8, 26}, {8, 52}},
    };
    for (const auto &c : cases) {
        // The 4.0 argument is passed unchanged in every case.
        const PhotoPanelSizes sizes = ComputePhotoPanelSizes(c.area, c.photo, 4.0, c.signature);
        EXPECT_EQ(sizes.foto, c.foto) << c.area.height() << c.signature;
        // The signature size is compared only when a signature is counted. Without one, the
        // combined panel has just the photo's height.
        if (c.signature) {
            EXPECT_EQ(sizes.sign, c.sign);
        }
        // With a signature, the combined height is the photo's height plus the signature's, for
        // example 410 + 98 = 508 and 322 + 82 = 404.
        EXPECT_EQ(sizes.fotoSign, c.both);
        // The signature always starts right below the photo.
        EXPECT_EQ(sizes.signTop, c.foto.height());
    }
}

TEST_F(LayoutViewTest, PhotoPanelsTakeTheSessionsProportion)
{
    HostWindow window;
    const LayoutViewHost host = window.host();
    window.scIm->resize(300, 800);
    // Without a session the photo ratio is 3:4, matching the 0.75 case of the table above.
    SizePhotoPanels(host);
    EXPECT_EQ(host.paFoto->size(), QSize(296, 410)) << "without a session: 3:4";
    FakeSession session;
    SetSessionValues(&session);
    // A hidden signature panel is left out of the combined height.
    window.imSign->hide();
    SizePhotoPanels(host);
    EXPECT_EQ(host.paFoto->size(), QSize(296, 314));
    EXPECT_EQ(host.pFotoSign->size(), QSize(296, 314)) << "no signature panel counted";
}

TEST(LayoutFieldNames, ListEveryNameWithItsDisplayName)
{
    const QMap<QString, QString> labels{{"AddressRef", "Adress"},   {"DelAddressRef", "ADRESS"},
                                        {"CoAddress", "c/o"},       {"DelCoAddress", "Lev. c/o"},
                                        {"Cardnumber", "Kortnummer"}, {"Ref", "Referens"}};
    // The callback returns an empty label for unknown names. Those names then show as themselves.
    const QString props = BuildLayoutFieldNames([&](const QString &c) { return labels.value(c); }, {"CustA"},
                                                {"PermitX", "Ref"}, {"Region"});
    const QStringList names = GetPropNames(props).split('\t', Qt::SkipEmptyParts);
    // Client and contact names come first, then the extra customer and permit fields in the order
    // given. "Ref", given again as a permit field, is not repeated.
    EXPECT_EQ(names.mid(0, 10), QStringList({"ClientName", "ClientNumber", "Ref", "Contact", "Email", "Telephone",
                                             "Mobile", "CustA", "PermitX", "AddressRef"}));
    // Region becomes the last name, under ClientInfo.Extra.
    EXPECT_EQ(names.last(), "ClientInfo.Extra.Region");
    EXPECT_EQ(names.size(), 47);
    EXPECT_EQ(GetPropValue("Ref", props), "Referens");
    EXPECT_EQ(GetPropValue("ClientName", props), "ClientName") << "no label: the name itself";
    // A delivery name takes "Lev. " before its own label, unless that label already carries the
    // prefix, as DelCoAddress does.
    EXPECT_EQ(GetPropValue("DelAddressRef", props), "Lev. ADRESS");
    EXPECT_EQ(GetPropValue("DelCoAddress", props), "Lev. c/o") << "its own label";
    EXPECT_EQ(GetPropValue("DelCountry", props), "DelCountry") << "labels differ: its own";
    EXPECT_EQ(GetPropValue("Cardnumber", props), "Kortnummer");
    EXPECT_EQ(GetPropValue("CurrentDateTime", props), "Dagens datum och klockslag");
    EXPECT_EQ(GetPropValue("Username", props), QStringLiteral("Användare namn"));
    // ClientInfo names show their own display text after a translated prefix.
    EXPECT_EQ(GetPropValue("ClientInfo.ZipCity", props), "KlientInfo.Postnr och ort");
    EXPECT_EQ(GetPropValue("ClientInfo.Delivery5", props), "KlientInfo.Leverans 5");
    EXPECT_EQ(GetPropValue("ClientInfo.Extra.Region", props), "KlientInfo.Extra.Region");
}

TEST(LayoutViewBuiltIns, CarryTheClockNotesUserAndCustomer)
{
    // Fixes the format settings and the current time so the date and time values are predictable.
    ScopedFormat format(FormatSettings::Swedish(), QDateTime(QDate(2024, 3, 5), QTime(14, 7, 30)));
    TClientInfo client;
    client.Number = "1234";
    client.Company = "Firma AB";
    client.Delivery2 = "Lager 2";
    // Extra holds tab-separated key=value pairs.
    client.Extra = "Region=Syd\tZon=3\t";
    const LayoutViewValueList values =
        LayoutViewBuiltInValues(Now(), {"card note", "person note"}, "eva", "Eva Ek", client);
    QStringList shown;
    for (const LayoutViewValue &v : values)
        shown << v.name + "=" + v.value;
    // The clock values come first, then the two notes, the user and the customer fields.
    EXPECT_EQ(shown.mid(0, 9), QStringList({"CurrentDateTime=2024-03-05 14:07", "CurrentDate=2024-03-05",
                                            "CurrentTime=14:07", "Notes.Card=card note",
                                            "Notes.Person=person note", "User=eva", "Username=Eva Ek",
                                            "ClientInfo.Number=1234", "ClientInfo.Company=Firma AB"}));
    EXPECT_TRUE(shown.contains("ClientInfo.Delivery2=Lager 2"));
    // An empty delivery stays empty instead of taking another delivery's text.
    EXPECT_TRUE(shown.contains("ClientInfo.Delivery1=")) << "no fall-back for empty deliveries";
    // Each Extra pair becomes its own ClientInfo.Extra value, at the end of the list.
    EXPECT_EQ(shown.mid(shown.size() - 2), QStringList({"ClientInfo.Extra.Region=Syd", "ClientInfo.Extra.Zon=3"}));
}

// The notes and the field list come from a real card database.
TEST_F(LayoutViewTest, NotesAndFieldNamesComeFromTheCardDatabase)
{
    // `ScriptedMessages` catches database messages so a failed open can report its last text.
    ScriptedMessages messages;
    database::CardDatabase cards;
    // The database file is created empty before the database is opened.
    cards.databaseName = dir.write("db.sqlite", {});
    ASSERT_TRUE(cards.OpenCardDatabase(false)) << messages.lastText().toStdString();
    database::DbConnection &connection = *cards.connection();
    ASSERT_TRUE(database::SetCardNote(connection, 11, "Kortets anteckning"));
    ASSERT_TRUE(database::SetPersonNote(connection, 7, "Personens anteckning"));
    const LayoutViewNotes notes = ReadLayoutViewNotes(&connection, "11", "7");
    EXPECT_EQ(notes.card, "Kortets anteckning");
    EXPECT_EQ(notes.person, "Personens anteckning");
    // With no connection, or an id that is not a number, the note is empty.
    EXPECT_TRUE(ReadLayoutViewNotes(nullptr, "11", "7").card.isEmpty());
    EXPECT_TRUE(ReadLayoutViewNotes(&connection, "x", "").card.isEmpty());

    database::CardFields fields;
    // The field list, in property-string form, includes the note names with their display names.
    const QString names = ListLayoutFieldNames(fields, connection);
    EXPECT_EQ(GetPropValue("Notes.Card", names), "Anteckning.Kort");
    EXPECT_TRUE(HasProp("ClientName", names));
}

} // namespace
} // namespace vantix::printing
