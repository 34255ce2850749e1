/*
 * Supplies the views' colours: one static palette per theme, built once on first use and returned
 * by reference, plus a value kind's chip colour and chip background taken from the palette it is
 * called on.
 */
#include "views/view_palette.h"

namespace zendrel {

// Objects and arrays have no chip colour of their own and fall back to the control colour.
QColor ViewPalette::chipColor(ValueKind kind) const
{
    switch (kind) {
    case ValueKind::String: return stringChip;
    case ValueKind::Number: return numberChip;
    case ValueKind::Boolean: return booleanChip;
    case ValueKind::Null: return nullChip;
    case ValueKind::Object:
    case ValueKind::Array: break;
    }
    return control;
}

QColor ViewPalette::chipBackground(ValueKind kind) const
{
    QColor c = chipColor(kind);
    // A weighted integer average, rounded to nearest by the +50. For example, a channel of 29 over
    // 255 gives (348 + 22440 + 50) / 100 = 228.
    auto mix = [](int fg, int bg) { return (fg * 12 + bg * 88 + 50) / 100; };
    return QColor(mix(c.red(), background.red()), mix(c.green(), background.green()), mix(c.blue(), background.blue()));
}

const ViewPalette& ViewPalette::light()
{
    // The lambda runs once, in the static's initialization, which C++ makes happen only on the
    // first call, even across threads.
    static const ViewPalette p = [] {
        ViewPalette v;
        v.background = QColor("#ffffff");
        v.text = QColor("#1f2328");
        v.mutedText = QColor("#6e7781");
        v.keyText = QColor("#24292f");
        v.line = QColor("#e4e7eb");
        v.headerBackground = QColor("#f3f5f8");
        v.headlineBackground = QColor("#f6f8fa");
        v.groove = QColor("#e3e7ec");
        v.gutterBackground = QColor("#f8f9fb");
        v.chunkBackground = QColor("#edf2f7");
        v.control = QColor("#57606a");
        v.controlHover = QColor("#0d9488");
        v.hit = QColor("#c9ede9");
        v.selection = QColor("#dbe5ef");
        v.current = QColor("#0d9488");
        v.invalid = QColor("#d64545");
        v.dimInvalid = QColor("#e0a3a3");
        v.absent = QColor("#f3f5f7");
        v.scrollHandle = QColor("#c5ccd4");
        v.scrollHandleHover = QColor("#a3acb7");
        v.stringChip = QColor("#15803d");
        v.numberChip = QColor("#1d4ed8");
        v.booleanChip = QColor("#7c3aed");
        v.nullChip = QColor("#64748b");
        return v;
    }();
    return p;
}

const ViewPalette& ViewPalette::dark()
{
    static const ViewPalette p = [] {
        ViewPalette v;
        v.background = QColor("#16181d");
        v.text = QColor("#d8dbe1");
        v.mutedText = QColor("#8b93a1");
        v.keyText = QColor("#e6e8ec");
        v.line = QColor("#2a2e36");
        v.headerBackground = QColor("#1f232a");
        v.headlineBackground = QColor("#1b1e24");
        v.groove = QColor("#2c313a");
        v.gutterBackground = QColor("#1a1d23");
        v.chunkBackground = QColor("#202730");
        v.control = QColor("#9aa3b2");
        v.controlHover = QColor("#3fd0be");
        v.hit = QColor("#1f4b45");
        v.selection = QColor("#2a3a4e");
        v.current = QColor("#3fd0be");
        v.invalid = QColor("#f28b82");
        v.dimInvalid = QColor("#7d4f4c");
        v.absent = QColor("#1e2128");
        v.scrollHandle = QColor("#3a414c");
        v.scrollHandleHover = QColor("#4d5563");
        v.stringChip = QColor("#9ecb7d");
        v.numberChip = QColor("#6fb3f0");
        v.booleanChip = QColor("#d197e8");
        v.nullChip = QColor("#8a93a3");
        return v;
    }();
    return p;
}

} // namespace zendrel
