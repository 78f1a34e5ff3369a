/*
 * Writes the main window's settings back to the store: workstation sections through SetSetting and
 * SetSettingBool, and project-wide values through SetSystemValue. A private Writer runs each write
 * and remembers whether all of them succeeded. The small public writers (permit import, reader,
 * coder, export folder) try every value. SaveProjectSettings opens a transaction and a settings
 * batch, writes one numbered group through a helper, then writes the values every group shares,
 * and then commits or rolls back. The capture settings' CapturePreviewChanged flag is shared with
 * the caller and is cleared only after a commit, and SettingsNotSavedText builds the message for a
 * group that failed.
 */
#include "app/settings/main_settings.h"

#include "capture/settings/capture_settings.h"
#include "database/fields/card_fields.h"
#include "database/images/image_export.h"
#include "database/cards/record_operations.h"
#include "database/connection/db_connection.h"
#include "database/connection/transaction_scope.h"
#include "database/projects/settings_store.h"
#include "foundation/files/file_names.h"
#include "foundation/graphics/hex_color.h"
#include "foundation/language/language.h"
#include "foundation/text/text_utils.h"
#include "printing/print_buttons/print_button_storage.h"
#include "printing/print_buttons/print_buttons.h"

namespace vantix::app {

namespace {

using database::SettingsStore;

// The grey the overlay starts with; stored as an empty text.
constexpr std::int32_t kOverlayGrey = 0x808080;

// System values are stored as text, so booleans go in as "1" or "0" here.
QString SettingsBoolText(bool value)
{
    return value ? QStringLiteral("1") : QStringLiteral("0");
}

// Collects whether every write succeeded. With stopAtFailure the writes
// after a failed one are not tried: a group saved in one transaction is
// lost whole by then, and each would meet the same lock again.
class Writer
{
public:
    // With stopAtFailure false, every value is tried even after one fails, and ok() still reports
    // false at the end.
    explicit Writer(SettingsStore &store, bool stopAtFailure = false)
        : m_store(store)
        , m_stopAtFailure(stopAtFailure)
    {}
    // The store call sits before "&& m_ok" so that it still runs when an earlier write already
    // failed; written the other way round, short-circuiting would skip it.
    void text(const char *section, const char *name, const QString &value)
    {
        if (tried())
            m_ok = m_store.SetSetting(QLatin1String(section), QLatin1String(name), value) && m_ok;
    }
    // Numbers are stored as their decimal text through text(), so they follow the same stop rule.
    void number(const char *section, const char *name, int value) { text(section, name, QString::number(value)); }
    void flag(const char *section, const char *name, bool value)
    {
        if (tried())
            m_ok = m_store.SetSettingBool(QLatin1String(section), QLatin1String(name), value) && m_ok;
    }
    void system(const char *name, const QString &value)
    {
        if (tried())
            m_ok = m_store.SetSystemValue(QLatin1String(name), value) && m_ok;
    }
    bool ok() const { return m_ok; }
    SettingsStore &store() { return m_store; }

private:
    // A write goes ahead while all earlier ones succeeded, or at any time for a writer that does
    // not stop.
    bool tried() const { return m_ok || !m_stopAtFailure; }
    SettingsStore &m_store;
    bool m_stopAtFailure = false;
    bool m_ok = true;
};

// Writes each print button list under its setting name, and an absent list as the encoding of an
// empty text; names.back() needs PrintButtonSettingNames to hold at least one name.
void WritePrintButtons(Writer &w, SettingsTargets targets)
{
    const QStringList &names = printing::PrintButtonSettingNames();
    auto list = [&](const QString &name) {
        const QString *value = printing::PrintButtonListOf(targets.printButtons, name);
        w.text("Printbuttons", name.toLatin1().constData(),
               printing::EncodePrintButtonList(value ? *value : QString()));
    };
    // The lists in their order, "List" before the last one.
    for (int i = 0; i + 1 < names.size(); ++i)
        list(names[i]);
    w.flag("Printbuttons", "List", targets.printButtonsAsList);
    list(names.back());
}

// Group 3: window and card editor geometry, search and replace fields, layout values, then
// whatever gridAndFields writes, the capture overlay and the card editor's field orders in
// "System".
void WriteWindowAndList(Writer &w, const MainSettings &settings, SettingsTargets targets,
                        const std::function<void()> &gridAndFields)
{
    const MainWindowPlacement &p = settings.workstation.window;
    w.number("Window", "State", p.state);
    w.number("Window", "Width", p.width);
    w.number("Window", "Height", p.height);
    w.number("Window", "Left", p.left);
    w.number("Window", "Top", p.top);
    w.number("Window", "Right Panel width", p.rightPanelWidth);
    w.number("Window", "Person Card List height", p.personCardListHeight);
    const EditCardWindowSettings &e = settings.workstation.editCard;
    w.number("Window", "Edit Card Width", e.width);
    w.number("Window", "Edit Card Height", e.height);
    w.number("Window", "Edit Card Input width", e.inputWidth);
    w.number("Window", "Edit Card State", e.state);
    w.number("Window", "Edit Address width", e.addressWidth);

    w.text("Search", "Searchfield 1", settings.workstation.searchFields[0]);
    w.text("Search", "Searchfield 2", settings.workstation.searchFields[1]);
    w.text("Search", "Searchfield 3", settings.workstation.searchFields[2]);
    w.flag("Search", "Automatic", settings.project.common.AutomaticSearch);
    w.text("Replace", "Field", settings.workstation.replaceField);
    w.number("Settings", "Layout Size", settings.workstation.layoutSize);
    w.text("Settings", "New Button Default", NewButtonDefaultText(settings.workstation.newButton));
    // The callback runs inside the same batch and transaction, so a failure there rolls back the
    // whole group with the rest.
    if (gridAndFields)
        gridAndFields();

    // The overlay is written only when it changed, so that a workstation
    // that never touched it leaves another's choice alone.
    const capture::CaptureSettings &c = targets.capture;
    // The starting grey is stored as an empty text, so a colour of 0x808080 compares as "" with
    // the stored value and is written only if something else is stored.
    const QString colour = c.CaptureOverlayColor == kOverlayGrey ? QString() : ColorToHex(c.CaptureOverlayColor);
    if (colour != w.store().GetSystemValue(QStringLiteral("CaptureOverlayColor")))
        w.system("CaptureOverlayColor", colour);
    const QString alpha = QString::number(c.CaptureOverlayAlpha);
    // A missing value counts as "127", so an alpha of 127 on a project without the value writes
    // nothing.
    if (alpha != w.store().GetSystemValueDef(QStringLiteral("CaptureOverlayAlpha"), QStringLiteral("127")))
        w.system("CaptureOverlayAlpha", alpha);

    const ProjectSettings &project = settings.project;
    // The input order is converted from tab to semicolon separators before storing; the client
    // order on the next lines is stored unchanged.
    w.system("InputFieldOrder", TabToSemicolon(targets.fields.inputFieldOrder));
    w.system("InputLayout", QString::number(project.inputLayout));
    w.system("InputLayoutFieldsOnly", SettingsBoolText(project.inputLayoutFieldsOnly));
    w.system("ClientInputFieldOrder", targets.fields.clientInputFieldOrder);
    w.system("ClientInputLayout", QString::number(project.clientInputLayout));
}

// Group 4: the capture devices and export values of this workstation's "Image" section, plus the
// two proportions in "System".
void WriteCaptureAndExport(Writer &w, const QString &programFolder, SettingsTargets targets)
{
    const capture::CaptureSettings &c = targets.capture;
    w.number("Image", "Photo method", c.PhotoCaptureMethod);
    w.number("Image", "Signature method", c.SignatureCaptureMethod);
    w.text("Image", "Photo videodriver", c.PhotoVideoDriver);
    w.text("Image", "Photo twaindriver", c.PhotoTwainSource);
    w.number("Image", "Photo filemethod", c.PhotoFileMethod);
    w.text("Image", "Signature videodriver", c.SignatureVideoDriver);
    w.text("Image", "Signature twaindriver", c.SignatureTwainSource);
    w.number("Image", "Signature filemethod", c.SignatureFileMethod);
    w.number("Image", "Split position", c.SplitPosition);
    w.flag("Image", "Split vertical", c.SplitVertical);
    w.flag("Image", "Split", c.SplitEnabled);
    w.flag("Image", "ScannerUI", c.PhotoScannerUI);
    w.flag("Image", "ScannerUISignature", c.SignatureScannerUI);
    w.flag("Image", "Import both", c.ImportBoth);
    w.text("Image", "Photo ds-source", c.PhotoDsSource);
    w.text("Image", "Photo ds-format", c.PhotoDsFormat);
    w.text("Image", "Signature ds-source", c.SignatureDsSource);
    w.text("Image", "Signature ds-format", c.SignatureDsFormat);
    const database::ImageExportSettings &x = targets.imageExport;
    // The folder goes through MakeStoredPath with the program folder, the same form
    // WriteExportImageDirectory stores.
    w.text("Image", "Export image directory", MakeStoredPath(x.exportImageDirectory, programFolder));
    w.number("Image", "Export image resolution", x.exportImageResolution);
    w.text("Image", "Export photo filename", x.photoExportNameFormat);
    w.flag("Image", "Export photo auto", x.exportPhotoAuto);
    w.text("Image", "Export signature filename", x.signatureExportNameFormat);
    w.flag("Image", "Export signature auto", x.exportSignatureAuto);
    w.system("Proportion photo", TabToSemicolon(c.PhotoProportion));
    w.system("Proportion signature", TabToSemicolon(c.SignatureProportion));
}

} // namespace

// No batch and no stopping: all eight values are tried and the result is false if any one failed.
bool WritePermitImportSettings(SettingsStore &store, const PermitImportSettings &p,
                               const QString &projectFolder)
{
    Writer w(store);
    w.system("Import permit", SettingsBoolText(p.enabled));
    w.system("Import permit type", p.type);
    // The folder is stored through MakeStoredPath against the project folder, not the program
    // folder used for the export folder.
    w.system("Import permit directory", MakeStoredPath(p.directory, projectFolder));
    w.system("Import permit filetype", p.fileType);
    w.system("Import permit field delimiter", p.fieldDelimiter);
    w.system("Import permit text delimiter", p.textDelimiter);
    w.system("Import permit field names included", SettingsBoolText(p.fieldNamesIncluded));
    w.system("Import permit format data", p.formatData);
    return w.ok();
}

// All six values go inside one settings batch, and every one is tried even after a failure.
bool WriteReaderSettings(SettingsStore &store, const ReaderSettings &reader)
{
    store.BeginSettingsBatch();
    Writer w(store);
    w.text("Reader", "Interface", reader.interfaceName);
    w.number("Reader", "Com port", reader.comPort);
    w.text("Reader", "Search field", reader.searchField);
    w.text("Reader", "Search format", reader.searchFormat);
    w.text("Reader", "Write field", reader.writeField);
    w.text("Reader", "Write data", reader.writeData);
    store.EndSettingsBatch();
    return w.ok();
}

bool WriteCoderSettings(SettingsStore &store, const CoderSettings &coder)
{
    store.BeginSettingsBatch();
    Writer w(store);
    w.text("Coder", "Magnetic encoder", coder.magEncoderName);
    w.number("Coder", "Magnetic encoder port", coder.magEncoderPort);
    store.EndSettingsBatch();
    return w.ok();
}

// A single write with no batch; the result is that of the one SetSetting call.
bool WriteExportImageDirectory(SettingsStore &store, const QString &folder, const QString &programFolder)
{
    return store.SetSetting(QStringLiteral("Image"), QStringLiteral("Export image directory"),
                            MakeStoredPath(folder, programFolder));
}

// Group 1 and any unknown number write no group values, only the shared ones after the switch.
bool SaveProjectSettings(SettingsStore &store, int group, const MainSettings &settings,
                         const QString &programFolder, SettingsTargets targets,
                         const std::function<void()> &gridAndFields, QString *failure)
{
    // One transaction for the group: another workstation's lock is met
    // once, at its start, and a group that fails leaves every stored value
    // as it was.
    database::DbConnection &connection = store.connection();
    // Cleared first so that LastDbErrorReason further down reports an error of this save rather
    // than an older one.
    database::ClearLastDbError();
    database::TransactionScope scope(connection);
    // Used when the transaction itself fails to start or to commit; the reason then comes from the
    // scope, not from the last write.
    const auto failed = [&] {
        if (failure)
            *failure = database::ScopeFailureReason(connection, scope);
        return false;
    };
    // The transaction could not begin, so nothing has been written yet.
    if (!scope.ok())
        return failed();
    store.BeginSettingsBatch();
    // Stops at the first failure: the transaction will be rolled back anyway, and further writes
    // would meet the same condition.
    Writer w(store, true);
    switch (group) {
    case PrintButtonsGroup:
        WritePrintButtons(w, targets);
        break;
    case WindowAndListGroup:
        WriteWindowAndList(w, settings, targets, gridAndFields);
        break;
    case CaptureAndExportGroup:
        WriteCaptureAndExport(w, programFolder, targets);
        break;
    default:
        break;
    }
    // The values below are written for every group, including group 1 and unknown numbers.
    capture::CaptureSettings &c = targets.capture;
    // The preview area is written only when it was changed in this session.
    if (c.CapturePreviewChanged)
        w.system("Capture preview", TabToSemicolon(c.CapturePreviewArea));
    w.system("Export button last event", QString::number(settings.project.exportButtonEvent));
    w.system("Capture adjust controls", QString::number(c.CaptureAdjustControls));
    store.EndSettingsBatch();
    // The reason is read before the rollback, and nothing of the group stays stored.
    if (!w.ok()) {
        const QString reason = database::LastDbErrorReason(connection);
        scope.rollback();
        if (failure)
            *failure = reason;
        return false;
    }
    if (!scope.commit())
        return failed();
    // Cleared once stored: after a group that failed, the next save of
    // the session still writes the preview.
    c.CapturePreviewChanged = false;
    return true;
}

// Builds three paragraphs separated by blank lines: what failed, the reason passed in, and what
// the session keeps. For example, group 2 gives the print buttons sentence, then the reason, then
// "The change applies until the program ends."
QString SettingsNotSavedText(int group, const QString &reason)
{
    QString what;
    switch (group) {
    case PrintButtonsGroup:
        what = TranslateText(QStringLiteral("The print buttons could not be saved in the database."),
                             QStringLiteral("Skrivarknapparna kunde inte sparas i databasen."));
        break;
    case WindowAndListGroup:
        what = TranslateText(QStringLiteral("The window and list settings could not be saved in the database."),
                             QStringLiteral("Fönstrets och listans inställningar kunde inte sparas i databasen."));
        break;
    case CaptureAndExportGroup:
        what = TranslateText(QStringLiteral("The image capture and export settings could not be saved in the "
                                            "database."),
                             QStringLiteral("Inställningarna för bildtagning och bildexport kunde inte sparas i "
                                            "databasen."));
        break;
    // Covers group 1 and any unknown number.
    default:
        what = TranslateText(QStringLiteral("The program's settings could not be saved in the database."),
                             QStringLiteral("Programmets inställningar kunde inte sparas i databasen."));
        break;
    }
    // The window's settings are saved as it closes or leaves its project:
    // nothing of them is kept; every other change stays in this session.
    const QString kept =
        group == WindowAndListGroup
            ? TranslateText(QStringLiteral("Next time the settings saved last are used."),
                            QStringLiteral("Nästa gång används de inställningar som senast sparades."))
            : TranslateText(QStringLiteral("The change applies until the program ends."),
                            QStringLiteral("Ändringen gäller tills programmet avslutas."));
    return what + QStringLiteral("\r\n\r\n") + reason + QStringLiteral("\r\n\r\n") + kept;
}

} // namespace vantix::app
