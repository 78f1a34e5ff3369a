/*
 * Reads the editor's grid and move settings from the INI file and derives the layout kind and
 * window caption from a target file name. It also lists the layout sides and barcode types the
 * dialogs offer, and tests clipboard contents for paste. EditorCaption builds on
 * LayoutKindForTarget, and the two clipboard functions share the metafile format test.
 */
#include "editor/window/editor_settings.h"

#include "foundation/numbers/conversion.h"
#include "foundation/system/ini_file.h"
#include "foundation/language/language.h"
#include "layout/barcodes/datamatrix.h"
#include "layout/barcodes/plessey.h"

#include <QFileInfo>
#include <QMimeData>

namespace vantix::editor {

namespace {

const QString kSection = QStringLiteral("Layout Editor");

} // namespace

double GridStepFromText(const QString &text)
{
    const Converted<double> value = ToDouble(text.trimmed());
    // A conversion failure or exactly 0 gives 1; a negative step passes through unchanged.
    if (!value.ok || value.value == 0.0)
        return 1.0;
    return value.value;
}

LayoutEditorSettings ReadLayoutEditorSettings()
{
    LayoutEditorSettings s;
    // A missing key reads as "1", so the default step is 1.
    s.gridX = GridStepFromText(ReadIniString(kSection, QStringLiteral("GridX"), QStringLiteral("1")));
    s.gridY = GridStepFromText(ReadIniString(kSection, QStringLiteral("GridY"), QStringLiteral("1")));
    s.moveDirect = ReadIniBool(kSection, QStringLiteral("MoveDirect"), false);
    return s;
}

NewLayoutKind LayoutKindForTarget(const QString &target)
{
    // suffix() is the text after the last dot, so "a.b.KVM" gives Mould, and a name without a dot
    // gives an empty suffix and a card layout.
    const QString ext = QFileInfo(target).suffix().toLower();
    if (ext == u"kvm")
        return NewLayoutKind::Mould;
    if (ext == u"kvl")
        return NewLayoutKind::List;
    if (ext == u"kve")
        return NewLayoutKind::Label;
    if (ext == u"kvi")
        return NewLayoutKind::Interface;
    return NewLayoutKind::Card;
}

QString EditorCaption(const QString &source, const QString &target)
{
    QString title;
    switch (LayoutKindForTarget(target)) {
    case NewLayoutKind::Mould:
        title = TranslateText(QStringLiteral("Page layout"), QStringLiteral("Blankettmall"));
        break;
    case NewLayoutKind::List:
        title = TranslateText(QStringLiteral("List layout"), QStringLiteral("Listlayout"));
        break;
    case NewLayoutKind::Label:
        title = TranslateText(QStringLiteral("Label layout"), QStringLiteral("Etikettlayout"));
        break;
    case NewLayoutKind::Interface:
        title = TranslateText(QStringLiteral("Interface layout"), QStringLiteral("Interfacelayout"));
        break;
    case NewLayoutKind::Card:
        title = TranslateText(QStringLiteral("Layout"), QStringLiteral("Layout"));
        break;
    }
    // The two names are compared as given, so the same file written with different paths counts as
    // a new layout.
    const bool same = source.compare(target, Qt::CaseInsensitive) == 0;
    const QString verb = same ? TranslateText(QStringLiteral("Edit"), QStringLiteral("Ändra"))
                              : TranslateText(QStringLiteral("New"), QStringLiteral("Ny"));
    // Only the target's file name is shown, without its folder.
    return verb + ' ' + title + QStringLiteral(" - ") + QFileInfo(target).fileName();
}

QStringList LayoutSideNames()
{
    const auto bracketed = [](const QString &text) { return '[' + text + ']'; };
    // Without a language file the names are fixed Swedish texts.
    if (!LanguageLoaded)
        return {QStringLiteral("[Ingen]"), QStringLiteral("[Framsida]"), QStringLiteral("[Fram och baksida]")};
    const QString front = GetLanguageValue(QStringLiteral("Frontside"));
    const QString both = GetLanguageValue(QStringLiteral("Front and backside"));
    // Each name taken from the language file falls back to a built-in text when its value is
    // empty.
    return {bracketed(TranslateText(QStringLiteral("None"), QStringLiteral("Ingen"))),
            front.isEmpty() ? QStringLiteral("[Framsida]") : bracketed(front),
            bracketed(both.isEmpty() ? TranslateText(QStringLiteral("Plastic card front and back"),
                                                     QStringLiteral("Fram och baksida"))
                                     : both)};
}

QStringList BarcodeTypeList()
{
    QStringList types{QStringLiteral("Code39"), QStringLiteral("Interleaved2of5"), QStringLiteral("EAN128"),
                      QStringLiteral("Code128")};
    // The optional types sit between the four fixed ones and QrCode, which is always last.
    if (layout::PlesseyPluginAvailable())
        types << QStringLiteral("Plessey");
    if (!layout::FindDataMatrixDll().isEmpty())
        types << QStringLiteral("DataMatrix");
    types << QStringLiteral("QrCode");
    return types;
}

namespace {

bool isMetafileFormat(const QString &format)
{
    // Matches by name, ignoring case: any format containing metafile, or one of four image MIME
    // types.
    return format.contains(QStringLiteral("metafile"), Qt::CaseInsensitive) ||
           format.compare(QStringLiteral("image/emf"), Qt::CaseInsensitive) == 0 ||
           format.compare(QStringLiteral("image/wmf"), Qt::CaseInsensitive) == 0 ||
           format.compare(QStringLiteral("image/x-emf"), Qt::CaseInsensitive) == 0 ||
           format.compare(QStringLiteral("image/x-wmf"), Qt::CaseInsensitive) == 0;
}

bool isEnhancedFormat(const QString &format)
{
    return format.contains(QStringLiteral("emf"), Qt::CaseInsensitive) ||
           format.contains(QStringLiteral("enhanced"), Qt::CaseInsensitive);
}

} // namespace

bool ClipboardOffersPaste(const QMimeData *data)
{
    if (!data)
        return false;
    // Any text or image is enough; only otherwise are the formats searched for a metafile.
    if (data->hasText() || data->hasImage())
        return true;
    const QStringList formats = data->formats();
    return std::any_of(formats.begin(), formats.end(), isMetafileFormat);
}

QByteArray ClipboardMetafileBytes(const QMimeData *data)
{
    if (!data)
        return {};
    QByteArray other;
    for (const QString &format : data->formats()) {
        if (!isMetafileFormat(format))
            continue;
        // An enhanced format is returned at once; the first other metafile format is kept as the
        // fallback.
        if (isEnhancedFormat(format))
            return data->data(format);
        if (other.isEmpty())
            other = data->data(format);
    }
    return other;
}

} // namespace vantix::editor
