/*
 * Reads project-wide System values and per-workstation settings from a SettingsStore into plain
 * structs, using a default wherever a value is missing or does not parse. Some results go into the
 * returned ProjectSettings or WorkstationSettings. Others are written into the members of a
 * SettingsTargets, which ProgramSettingsTargets fills from the card fields, the current capture
 * settings, the image export settings and the print-button lists. ReadProjectSystemSettings reads
 * the common settings before it hides switched-off columns on the same fields object. The
 * new-button default is converted between its stored text and its enum pair in both directions.
 */
#include "app/settings/main_settings.h"

#include "capture/settings/capture_settings.h"
#include "database/fields/card_fields.h"
#include "database/images/image_export.h"
#include "database/projects/settings_store.h"
#include "foundation/dates/date_parse.h"
#include "foundation/files/file_names.h"
#include "foundation/graphics/hex_color.h"
#include "foundation/text/text_case.h"
#include "foundation/text/text_utils.h"
#include "printing/print_buttons/print_button_storage.h"
#include "printing/print_buttons/print_buttons.h"

namespace vantix::app {

namespace {

using database::SettingsStore;

// The text is trimmed before conversion, so " 12 " gives 12, while an empty or non-numeric value
// gives defaultValue.
int SystemInt(const SettingsStore &store, const char *name, int defaultValue)
{
    bool ok = false;
    const int value = store.GetSystemValue(QLatin1String(name)).trimmed().toInt(&ok);
    return ok ? value : defaultValue;
}

// Reads a value by section and name, with the same trimming and fallback as SystemInt.
int SettingInt(const SettingsStore &store, const char *section, const char *name, int defaultValue)
{
    bool ok = false;
    const int value = store.GetSettingValue(QLatin1String(section), QLatin1String(name)).trimmed().toInt(&ok);
    return ok ? value : defaultValue;
}

QString SettingText(const SettingsStore &store, const char *section, const char *name,
                    const QString &defaultValue = QString())
{
    return store.GetSetting(QLatin1String(section), QLatin1String(name), defaultValue);
}

bool SettingBool(const SettingsStore &store, const char *section, const char *name, bool defaultValue)
{
    return store.GetSettingBool(QLatin1String(section), QLatin1String(name), defaultValue);
}

// A stored folder, expanded against its base; the default when unset. The
// result ends with a separator.
QString StoredFolder(const QString &stored, const QString &base, const QString &defaultFolder)
{
    // Only a non-empty stored value is expanded against base. The default is used as given, and
    // either way gets a trailing separator.
    const QString folder = stored.isEmpty() ? defaultFolder : ExpandStoredPath(stored, base);
    return AddTrailingBackslash(folder);
}

// A stored date; an empty text or one that is no date gives no date.
QDate StoredDate(const QString &text)
{
    const auto parsed = LocaleStrToDate(text.trimmed());
    return parsed.ok ? DateOfValue(parsed.value) : QDate();
}

void ReadValidity(const SettingsStore &store, database::ValidityRules &rules)
{
    // A missing ValidFromType counts as "Today". Unrecognised text leaves rules.validFromType as
    // the caller set it.
    const QString from = store.GetSystemValueDef(QStringLiteral("ValidFromType"), QStringLiteral("Today"));
    if (SameTextCI(from, QStringLiteral("None")))
        rules.validFromType = 0;
    else if (SameTextCI(from, QStringLiteral("Today")))
        rules.validFromType = 1;
    else if (SameTextCI(from, QStringLiteral("Last")))
        rules.validFromType = 2;
    // The last date is read only for type 2, so for other types validFromLast keeps its earlier
    // value.
    if (rules.validFromType == 2)
        rules.validFromLast = StoredDate(store.GetSystemValue(QStringLiteral("ValidFromLast")));
    rules.validFromRequired = store.GetSystemBool(QStringLiteral("ValidFromRequired"), false);

    // A missing ValidToType counts as "Plus", whose month count defaults to 36 when ValidToPlus is
    // missing or not a number.
    const QString to = store.GetSystemValueDef(QStringLiteral("ValidToType"), QStringLiteral("Plus"));
    if (SameTextCI(to, QStringLiteral("None")))
        rules.validToType = 0;
    else if (SameTextCI(to, QStringLiteral("Plus")))
        rules.validToType = 3;
    else if (SameTextCI(to, QStringLiteral("Today")))
        rules.validToType = 1;
    else if (SameTextCI(to, QStringLiteral("Last")))
        rules.validToType = 2;
    if (rules.validToType == 3)
        rules.validToPlusMonths = SystemInt(store, "ValidToPlus", 36);
    if (rules.validToType == 2)
        rules.validToLast = StoredDate(store.GetSystemValue(QStringLiteral("ValidToLast")));
    rules.validToRequired = store.GetSystemBool(QStringLiteral("ValidToRequired"), false);
}

PermitImportSettings ReadPermitImport(const SettingsStore &store, const QString &projectFolder)
{
    PermitImportSettings p;
    p.enabled = store.GetSystemBool(QStringLiteral("Import permit"), false);
    p.type = store.GetSystemValue(QStringLiteral("Import permit type"));
    p.directory = StoredFolder(store.GetSystemValue(QStringLiteral("Import permit directory")), projectFolder,
                               projectFolder + QStringLiteral("Import"));
    p.fileType = store.GetSystemValue(QStringLiteral("Import permit filetype"));
    p.fieldDelimiter = store.GetSystemValue(QStringLiteral("Import permit field delimiter"));
    p.textDelimiter = store.GetSystemValue(QStringLiteral("Import permit text delimiter"));
    p.fieldNamesIncluded = store.GetSystemBool(QStringLiteral("Import permit field names included"), false);
    p.formatData = store.GetSystemValue(QStringLiteral("Import permit format data"));
    return p;
}

void ReadWindow(const SettingsStore &store, const QSize &screen, WorkstationSettings &w)
{
    // The default left and top centre the window on the given screen. The edit-card defaults come
    // from a default-constructed EditCardWindowSettings.
    const MainWindowPlacement d = DefaultWindowPlacement(screen);
    w.window.width = SettingInt(store, "Window", "Width", d.width);
    w.window.height = SettingInt(store, "Window", "Height", d.height);
    w.window.left = SettingInt(store, "Window", "Left", d.left);
    w.window.top = SettingInt(store, "Window", "Top", d.top);
    w.window.state = SettingInt(store, "Window", "State", d.state);
    w.window.rightPanelWidth = SettingInt(store, "Window", "Right Panel width", d.rightPanelWidth);
    w.window.personCardListHeight = SettingInt(store, "Window", "Person Card List height", d.personCardListHeight);
    const EditCardWindowSettings e;
    w.editCard.width = SettingInt(store, "Window", "Edit Card Width", e.width);
    w.editCard.height = SettingInt(store, "Window", "Edit Card Height", e.height);
    w.editCard.inputWidth = SettingInt(store, "Window", "Edit Card Input width", e.inputWidth);
    w.editCard.state = SettingInt(store, "Window", "Edit Card State", e.state);
    w.editCard.addressWidth = SettingInt(store, "Window", "Edit Address width", e.addressWidth);
}

void ReadPrintButtons(const SettingsStore &store, const QString &defaultButtonName, const QString &currentPrinter,
                      SettingsTargets targets)
{
    printing::PrintButtonListSet &lists = targets.printButtons;
    // All lists are reset first, so a list absent from the store ends up empty. The exception is
    // the "Change status" list, whose default is "1".
    lists = printing::PrintButtonListSet();
    for (const QString &name : printing::PrintButtonSettingNames()) {
        const QString def = SameTextCI(name, QStringLiteral("Change status")) ? QStringLiteral("1") : QString();
        if (QString *list = printing::PrintButtonListOf(lists, name))
            *list = printing::DecodePrintButtonList(store.GetSetting(QStringLiteral("Printbuttons"), name, def));
    }
    targets.printButtonsAsList = SettingBool(store, "Printbuttons", "List", false);
    // With no stored button names, the lists describe a single button: defaultButtonName on
    // currentPrinter with offsets and orientation "0", changing status.
    if (lists.PrintButtonNames.isEmpty()) {
        lists.PrintButtonNames = defaultButtonName;
        lists.PrintButtonPrinters = currentPrinter;
        lists.PrintButtonLeftOffsets = QStringLiteral("0");
        lists.PrintButtonTopOffsets = QStringLiteral("0");
        lists.PrintButtonOrientations = QStringLiteral("0");
        lists.PrintButtonChangeStatus = QStringLiteral("1");
    }
}

void ReadImage(const SettingsStore &store, const QString &programFolder, SettingsTargets targets)
{
    capture::CaptureSettings &c = targets.capture;
    // Fields that are not stored take their values from a default-constructed CaptureSettings. The
    // text fields default to empty.
    const capture::CaptureSettings d;
    c.PhotoCaptureMethod = SettingInt(store, "Image", "Photo method", d.PhotoCaptureMethod);
    c.SignatureCaptureMethod = SettingInt(store, "Image", "Signature method", d.SignatureCaptureMethod);
    c.PhotoVideoDriver = SettingText(store, "Image", "Photo videodriver");
    c.PhotoTwainSource = SettingText(store, "Image", "Photo twaindriver");
    c.PhotoFileMethod = SettingInt(store, "Image", "Photo filemethod", d.PhotoFileMethod);
    c.SignatureVideoDriver = SettingText(store, "Image", "Signature videodriver");
    c.SignatureTwainSource = SettingText(store, "Image", "Signature twaindriver");
    c.SignatureFileMethod = SettingInt(store, "Image", "Signature filemethod", d.SignatureFileMethod);
    c.SplitPosition = SettingInt(store, "Image", "Split position", d.SplitPosition);
    c.SplitVertical = SettingBool(store, "Image", "Split vertical", d.SplitVertical);
    c.SplitEnabled = SettingBool(store, "Image", "Split", d.SplitEnabled);
    c.PhotoScannerUI = SettingBool(store, "Image", "ScannerUI", d.PhotoScannerUI);
    c.SignatureScannerUI = SettingBool(store, "Image", "ScannerUISignature", d.SignatureScannerUI);
    c.ImportBoth = SettingBool(store, "Image", "Import both", d.ImportBoth);
    c.PhotoDsSource = SettingText(store, "Image", "Photo ds-source");
    c.PhotoDsFormat = SettingText(store, "Image", "Photo ds-format");
    c.SignatureDsSource = SettingText(store, "Image", "Signature ds-source");
    c.SignatureDsFormat = SettingText(store, "Image", "Signature ds-format");

    database::ImageExportSettings &x = targets.imageExport;
    const database::ImageExportSettings e;
    // The export folder is expanded against the program folder, and is the program folder itself
    // when not stored.
    x.exportImageDirectory =
        StoredFolder(SettingText(store, "Image", "Export image directory"), programFolder, programFolder);
    x.exportImageResolution = SettingInt(store, "Image", "Export image resolution", e.exportImageResolution);
    x.photoExportNameFormat = SettingText(store, "Image", "Export photo filename", e.photoExportNameFormat);
    x.exportPhotoAuto = SettingBool(store, "Image", "Export photo auto", e.exportPhotoAuto);
    x.signatureExportNameFormat =
        SettingText(store, "Image", "Export signature filename", e.signatureExportNameFormat);
    x.exportSignatureAuto = SettingBool(store, "Image", "Export signature auto", e.exportSignatureAuto);
}

} // namespace

// Unrecognised text, including empty, leaves state unchanged. "Selected" and "New" set only the
// choice and keep the item. So the empty text that NewButtonDefaultText gives for SelectedPerson
// with another item reads back as no change.
void ReadNewButtonDefault(const QString &text, NewButtonDefault &state)
{
    if (SameTextCI(text, QStringLiteral("Selected Last"))) {
        state.item = NewDefaultItem::ForSelectedPerson;
        state.choice = NewDefaultChoice::LastUsed;
    } else if (SameTextCI(text, QStringLiteral("New Last"))) {
        state.item = NewDefaultItem::ForNewPerson;
        state.choice = NewDefaultChoice::LastUsed;
    } else if (SameTextCI(text, QStringLiteral("Selected"))) {
        state.choice = NewDefaultChoice::SelectedPerson;
    } else if (SameTextCI(text, QStringLiteral("New"))) {
        state.choice = NewDefaultChoice::NewPerson;
    }
}

QString NewButtonDefaultText(const NewButtonDefault &state)
{
    // Only LastUsed has a text for both items. SelectedPerson with another item, or NewPerson with
    // ForSelectedPerson, gives empty text.
    const bool selected = state.item == NewDefaultItem::ForSelectedPerson;
    switch (state.choice) {
    case NewDefaultChoice::LastUsed:
        return selected ? QStringLiteral("Selected Last") : QStringLiteral("New Last");
    case NewDefaultChoice::SelectedPerson:
        return selected ? QStringLiteral("Selected") : QString();
    case NewDefaultChoice::NewPerson:
        return selected ? QString() : QStringLiteral("New");
    }
    return {};
}

SettingsTargets ProgramSettingsTargets(database::CardFields &fields)
{
    // The brace order must match the member order of SettingsTargets.
    return {fields, capture::CurrentCaptureSettings(), database::ImageExport, printing::PrintButtonLists(),
            printing::ShowPrintButtonsAsList};
}

MainWindowPlacement DefaultWindowPlacement(const QSize &screen)
{
    MainWindowPlacement p;
    // Integer halves of the free space. For example, a 1920-wide screen and a width of 1200 give
    // left 360. The result is negative when the screen is smaller than the default size.
    p.left = (screen.width() - p.width) / 2;
    p.top = (screen.height() - p.height) / 2;
    return p;
}

ProjectSettings ReadProjectSystemSettings(const SettingsStore &store, const QString &projectFolder,
                                          bool logTableExists, SettingsTargets targets)
{
    ProjectSettings p;
    // The stored input order separates columns with semicolons and is converted to TABs. The
    // client order is stored and kept as it is.
    targets.fields.inputFieldOrder = SemicolonToTab(store.GetSystemValue(QStringLiteral("InputFieldOrder")));
    p.inputLayout = SystemInt(store, "InputLayout", 1);
    p.inputLayoutFieldsOnly = store.GetSystemBool(QStringLiteral("InputLayoutFieldsOnly"), false);
    targets.fields.clientInputFieldOrder = store.GetSystemValue(QStringLiteral("ClientInputFieldOrder"));
    p.clientInputLayout = SystemInt(store, "ClientInputLayout", 1);
    p.common = ReadCommonSettings(store, projectFolder, logTableExists);
    // Must follow ReadCommonSettings, because the columns hidden depend on DeliveryEnabled and
    // InvoiceEnabled.
    HideSwitchedOffColumns(targets.fields, p.common);
    p.permitImport = ReadPermitImport(store, projectFolder);
    p.archiveGroup = store.GetSystemValue(QStringLiteral("Archive group"));

    capture::CaptureSettings &c = targets.capture;
    const QString overlay = store.GetSystemValue(QStringLiteral("CaptureOverlayColor"));
    if (!overlay.isEmpty()) {
        const std::int32_t colour = HexToColor(overlay);
        // A negative result from HexToColor is not applied, so the previous overlay colour stays,
        // as it does when no colour is stored.
        if (colour >= 0)
            c.CaptureOverlayColor = colour;
    }
    c.CaptureOverlayAlpha = SystemInt(store, "CaptureOverlayAlpha", 127);

    p.exportButtonEvent = SystemInt(store, "Export button last event", 3);
    // A value outside 1 to 6, such as 0 or 9, falls back to 3, the same as a missing value.
    if (p.exportButtonEvent < 1 || p.exportButtonEvent > 6)
        p.exportButtonEvent = 3;
    p.cardNumbers.counterDisabled = store.GetSystemBool(QStringLiteral("CardNumberDisabled"), false);
    p.cardNumbers.check = store.GetSystemBool(QStringLiteral("CardNumberCheck"), false);
    p.cardNumbers.required = store.GetSystemBool(QStringLiteral("CardNumberRequired"), false);
    ReadValidity(store, p.validity);
    return p;
}

WorkstationSettings ReadWorkstationSettings(const SettingsStore &store, const QSize &screen,
                                            const QString &programFolder, const QString &defaultButtonName,
                                            const QString &currentPrinter, SettingsTargets targets)
{
    WorkstationSettings w;
    ReadWindow(store, screen, w);
    w.layoutSize = SettingInt(store, "Settings", "Layout Size", 100);
    ReadNewButtonDefault(SettingText(store, "Settings", "New Button Default", QStringLiteral("Selected Last")),
                         w.newButton);
    // Print buttons and image settings go to the targets rather than into w.
    ReadPrintButtons(store, defaultButtonName, currentPrinter, targets);
    // Search field 1 defaults to empty, field 2 to "ClientNumber" and field 3 to "Field1".
    w.searchFields[0] = SettingText(store, "Search", "Searchfield 1");
    w.searchFields[1] = SettingText(store, "Search", "Searchfield 2", QStringLiteral("ClientNumber"));
    w.searchFields[2] = SettingText(store, "Search", "Searchfield 3", QStringLiteral("Field1"));
    w.replaceField = SettingText(store, "Replace", "Field");
    ReadImage(store, programFolder, targets);
    w.reader.interfaceName = SettingText(store, "Reader", "Interface");
    w.reader.comPort = SettingInt(store, "Reader", "Com port", 1);
    w.reader.searchField = SettingText(store, "Reader", "Search field");
    w.reader.searchFormat = SettingText(store, "Reader", "Search format");
    w.reader.writeField = SettingText(store, "Reader", "Write field");
    w.reader.writeData = SettingText(store, "Reader", "Write data");
    w.coder.magEncoderName = SettingText(store, "Coder", "Magnetic encoder");
    w.coder.magEncoderPort = SettingInt(store, "Coder", "Magnetic encoder port", 1);
    w.mifareExternalSettings = SettingText(store, "Mifare external", "Settings");
    return w;
}

void ReadCaptureSystemValues(const SettingsStore &store, capture::CaptureSettings &capture)
{
    // The proportions and preview area are stored as semicolon lists and converted to TAB lists.
    // The adjust controls default to 0.
    capture.PhotoProportion = SemicolonToTab(store.GetSystemValue(QStringLiteral("Proportion photo")));
    capture.SignatureProportion = SemicolonToTab(store.GetSystemValue(QStringLiteral("Proportion signature")));
    capture.CapturePreviewArea = SemicolonToTab(store.GetSystemValue(QStringLiteral("Capture preview")));
    capture.CaptureAdjustControls = SystemInt(store, "Capture adjust controls", 0);
}

} // namespace vantix::app
