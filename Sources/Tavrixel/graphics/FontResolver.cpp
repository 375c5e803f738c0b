/*
 * Turns a stored font name into an installed family, a weight and a slant, and builds a QFont from
 * them. The name is split at its last dash; the style goes through the table of cuts, the family
 * through the table of replacements. If no replacement fits, the installed families are asked, and
 * the fallback family comes last. The answers about installed families are shared by all threads
 * under a lock.
 */
#include "graphics/FontResolver.h"

#include <QFontDatabase>
#include <QHash>

#include <mutex>

namespace tvx {

namespace {

// What one style suffix asks for. Condensed is a choice of family, not of width, so it counts only
// where the replacement table names a narrow family.
struct Cut {
    const char *suffix;
    int weight;
    bool italic;
    bool condensed;
};

// Style suffixes of PostScript names, longest first within a prefix family.
const Cut cuts[] = {
    {"CondensedBlack", QFont::Black, false, true},
    {"CondensedBold", QFont::Bold, false, true},
    {"CondensedMedium", QFont::Medium, false, true},
    {"UltraLightItalic", QFont::ExtraLight, true, false},
    {"UltraLight", QFont::ExtraLight, false, false},
    {"ThinItalic", QFont::Thin, true, false},
    {"Thin", QFont::Thin, false, false},
    {"LightItalic", QFont::Light, true, false},
    {"Light", QFont::Light, false, false},
    {"MediumItalic", QFont::Medium, true, false},
    {"Medium", QFont::Medium, false, false},
    {"DemiBoldItalic", QFont::DemiBold, true, false},
    {"DemiBold", QFont::DemiBold, false, false},
    {"SemiboldItalic", QFont::DemiBold, true, false},
    {"Semibold", QFont::DemiBold, false, false},
    {"BoldItalic", QFont::Bold, true, false},
    {"Bold", QFont::Bold, false, false},
    {"HeavyItalic", QFont::ExtraBold, true, false},
    {"Heavy", QFont::ExtraBold, false, false},
    {"BlackItalic", QFont::Black, true, false},
    {"Black", QFont::Black, false, false},
    {"Italic", QFont::Normal, true, false},
    {"Oblique", QFont::Normal, true, false},
    {"Regular", QFont::Normal, false, false},
    {"Roman", QFont::Normal, false, false},
    {"Condensed", QFont::Normal, false, true},
};

struct Family {
    const char *prefix;     // PostScript family part
    const char *face;       // installed family
    const char *condensed;  // installed condensed family, or the same
};

// The families the show's defaults and presets use, and their close kin.
const Family families[] = {
    {"HelveticaNeue", "Nimbus Sans", "Nimbus Sans Narrow"},
    {"Helvetica", "Nimbus Sans", "Nimbus Sans Narrow"},
    {"Arial", "Nimbus Sans", "Nimbus Sans Narrow"},
    {"AvenirNextCondensed", "Lato", "Lato"},
    {"AvenirNext", "Lato", "Lato"},
    {"Avenir", "Lato", "Lato"},
};

// Asks Qt once per family and remembers the answer, also a negative one, so a font added while the
// program runs is not noticed for a name already asked.
bool installed(const QString &family)
{
    static std::mutex lock;
    static QHash<QString, bool> &known = *new QHash<QString, bool>;
    std::lock_guard guard(lock);
    auto it = known.find(family);
    if (it == known.end())
        it = known.insert(family, QFontDatabase::hasFamily(family));
    return *it;
}

// Splits "Family-Style" into the family part and the cut.
Cut cutOf(const QString &name, QString &familyPart)
{
    // Only the last dash splits: "Foo-Bar-Bold" gives "Foo-Bar" and Bold. A name with no dash, or
    // with its only dash in front, stays whole.
    const qsizetype dash = name.lastIndexOf('-');
    familyPart = dash > 0 ? name.left(dash) : name;
    const QString style = dash > 0 ? name.mid(dash + 1) : QString();
    // The whole style must equal a suffix, so "BoldItalic" never stops at "Bold"; an unknown style
    // ends as Normal and upright.
    for (const Cut &cut : cuts)
        if (style.compare(QLatin1String(cut.suffix), Qt::CaseInsensitive) == 0)
            return cut;
    // Weight words at the end of a family name without a dash ("Avenir Heavy").
    return Cut{"", QFont::Normal, false, false};
}

} // namespace

FontResolver::Face FontResolver::face(const QString &storedName)
{
    QString familyPart;
    const Cut cut = cutOf(storedName.trimmed(), familyPart);
    QString compact = familyPart;
    compact.remove(' ');
    // The table comes before the installed fonts, so a listed family is replaced even where it is
    // installed. "Helvetica Neue-CondensedBold" loses its space, matches HelveticaNeue and gives
    // Nimbus Sans Narrow in Bold.
    for (const Family &family : families) {
        if (compact.compare(QLatin1String(family.prefix), Qt::CaseInsensitive) == 0)
            return Face{QLatin1String(cut.condensed ? family.condensed : family.face), cut.weight, cut.italic};
    }
    if (!familyPart.isEmpty() && installed(familyPart))
        return Face{familyPart, cut.weight, cut.italic};
    // Here the dash belongs to the family's own name, so no weight is read from it.
    if (!storedName.isEmpty() && installed(storedName))
        return Face{storedName, QFont::Normal, false};
    return Face{fallbackFamily(), cut.weight, cut.italic};
}

QFont FontResolver::font(const QString &storedName, double pixelSize)
{
    const Face f = face(storedName);
    QFont font(f.family);
    font.setWeight(QFont::Weight(f.weight));
    font.setItalic(f.italic);
    // Qt rejects point sizes of zero or less; a tiny one keeps the font valid.
    font.setPointSizeF(pixelSize > 0 ? pixelSize : 0.01);
    font.setHintingPreference(QFont::PreferNoHinting);
    font.setKerning(true);
    font.setStyleStrategy(QFont::StyleStrategy(QFont::PreferAntialias | QFont::PreferOutline));
    return font;
}

} // namespace tvx
