/*
 * Checks the small controls the graphics editor is built from: a heading, a colour row, a labelled
 * slider and the font menu with its picker. A control that edits a value gets a getter and a
 * setter over a local variable, so a test can act on the widget and then read the variable to see
 * what was written. That variable is declared before the control because the lambdas hold
 * references to it. The font tests check sorting and naming on made-up lists, then look at the
 * families installed on the machine, and end with a picker that stores a PostScript name.
 */
#include "widgets/ColorRow.h"
#include "widgets/FontPicker.h"
#include "widgets/LabeledSlider.h"
#include "graphics/views/LayerButton.h"
#include "widgets/SectionTitle.h"

#include <QColorDialog>
#include <QMenu>
#include <QSlider>
#include <QTest>

#include <gtest/gtest.h>

using namespace tvx;

TEST(SectionTitle, ShowsUpperCase)
{
    SectionTitle t("Estilos de tarja");
    EXPECT_EQ(t.text(), "ESTILOS DE TARJA");
}

TEST(ColorRow, KeepsOpacity)
{
    RGBA stored{0, 0, 0, 1};
    int writes = 0;
    ColorRow row("Barra", {[&] { return stored; }, [&](const RGBA &c) { stored = c; ++writes; }});
    row.pick(QColor::fromRgbF(1, 0, 0, 0.5));
    EXPECT_EQ(writes, 1);
    EXPECT_DOUBLE_EQ(stored.r, 1);
    // QColor keeps 16 bits a channel, so 0.5 comes back as 32768/65535, about 0.500008. The red of
    // 1 survives exactly.
    EXPECT_NEAR(stored.a, 0.5, 1e-4);
    // An invalid colour from the picker stores opaque white.
    row.pick(QColor());
    EXPECT_EQ(stored, (RGBA{1, 1, 1, 1}));
}

TEST(ColorRow, PickerWritesWhileBrowsing)
{
    RGBA stored{0, 0, 0, 1};
    ColorRow row("Barra", {[&] { return stored; }, [&](const RGBA &c) { stored = c; }});
    QTest::mouseClick(row.well(), Qt::LeftButton);
    ASSERT_NE(row.dialog(), nullptr);
    // Setting the current colour is not the same as accepting the dialog: the value must be stored
    // while the dialog is still open. The wider tolerance on alpha leaves room for rounding to 8
    // bits, where 0.25 becomes 64/255, about 0.251.
    row.dialog()->setCurrentColor(QColor::fromRgbF(0, 1, 0, 0.25));
    EXPECT_NEAR(stored.g, 1, 1e-4);
    EXPECT_NEAR(stored.a, 0.25, 1e-2);
}

TEST(LabeledSlider, FormatsAndKeepsItsColumns)
{
    double v = 0.6;
    LabeledSlider s("Tamanho", {[&] { return v; }, [&](double x) { v = x; }}, 0, 400, "%.0f");
    // The text is rounded, not cut: 0.6 with no decimals reads 1, while the stored value stays
    // 0.6.
    EXPECT_EQ(s.valueText(), "1");
    EXPECT_EQ(LabeledSlider::formatted("%.0f px/s", 140), "140 px/s");
    EXPECT_EQ(LabeledSlider::formatted("%.2f s", 0.5), "0.50 s");
}

TEST(LabeledSlider, WritesOnEveryMoveWithinTheRange)
{
    double v = 140;
    std::vector<double> writes;
    LabeledSlider s("Velocidade", {[&] { return v; }, [&](double x) { v = x; writes.push_back(x); }}, 40, 400,
                    "%.0f px/s");
    EXPECT_TRUE(writes.empty()); // showing a value writes nothing
    // The slider counts whole steps from 0 to LabeledSlider::steps, spread evenly over the range.
    // Halfway along 40 to 400 is 40 + 360 / 2 = 220. The starting value of 140 lies away from the
    // left end, so the move to 0 is a real change and gets written.
    s.slider()->setValue(0);
    s.slider()->setValue(LabeledSlider::steps);
    s.slider()->setValue(LabeledSlider::steps / 2);
    ASSERT_EQ(writes.size(), 3u);
    EXPECT_DOUBLE_EQ(writes[0], 40);
    EXPECT_DOUBLE_EQ(writes[1], 400);
    EXPECT_DOUBLE_EQ(writes[2], 220);
    EXPECT_EQ(s.valueText(), "220 px/s");
    // A value outside the range is shown at the end stop and not rewritten.
    v = 1000;
    // The refresh moves the handle from the middle to the end, yet that move must not reach the
    // setter, or merely showing 1000 would replace it with 400.
    s.refresh();
    EXPECT_EQ(s.slider()->value(), LabeledSlider::steps);
    EXPECT_EQ(writes.size(), 3u);
}

TEST(FontMenu, OrdersNamesAsAPersonWould)
{
    // A plain comparison would put capitals first and "Font 10" before "font 2". Here case is
    // ignored and digits are compared as numbers, 2 before 10.
    QStringList names{"Font 10", "font 2", "Beta", "alpha"};
    FontMenu::sortFamilyNames(names);
    EXPECT_EQ(names, (QStringList{"alpha", "Beta", "font 2", "Font 10"}));
}

TEST(FontMenu, FoundryTagsAreNotPartOfTheFamily)
{
    EXPECT_EQ(FontMenu::familyWithoutFoundry("Nimbus Sans [UKWN]"), "Nimbus Sans");
    EXPECT_EQ(FontMenu::familyWithoutFoundry("Nimbus Sans [URW ]"), "Nimbus Sans");
    EXPECT_EQ(FontMenu::familyWithoutFoundry("Nimbus Sans"), "Nimbus Sans");
    // A bracketed part is dropped at the end of the name; one that opens the name belongs to it
    // and stays.
    EXPECT_EQ(FontMenu::familyWithoutFoundry("[Bracket] Sans"), "[Bracket] Sans");
}

TEST(FontMenu, FacesGoByWeightThenUprightBeforeItalic)
{
    // Weight is the first key and slant only breaks ties: Italic has Normal weight, so it lands
    // after Regular but still before the upright Bold.
    QList<FontMenu::FaceOrder> faces{{"X-BoldItalic", "Bold Italic", QFont::Bold, true},
                                     {"X-Italic", "Italic", QFont::Normal, true},
                                     {"X-Light", "Light", QFont::Light, false},
                                     {"X-Bold", "Bold", QFont::Bold, false},
                                     {"X-Regular", "Regular", QFont::Normal, false}};
    FontMenu::sortFaces(faces);
    QStringList order;
    for (const auto &f : faces)
        order << f.style;
    EXPECT_EQ(order, (QStringList{"Light", "Regular", "Italic", "Bold", "Bold Italic"}));
}

TEST(FontMenu, EachFamilyOnceWithItsFacesInOrder)
{
    QStringList names;
    for (const auto &f : FontMenu::families()) {
        EXPECT_FALSE(f.name.endsWith(']')) << f.name.toStdString();
        names << f.name;
        QStringList styles, ps;
        for (const auto &m : f.members) {
            // Styles are compared without regard to case, so "Bold" and "bold" in one family would
            // count as a repeat. removeDuplicates returns how many entries it removed, so 0 means
            // there were none.
            styles << m.style.toCaseFolded();
            ps << m.ps;
        }
        EXPECT_EQ(styles.removeDuplicates(), 0) << f.name.toStdString();
        EXPECT_EQ(ps.removeDuplicates(), 0) << f.name.toStdString();
    }
    EXPECT_EQ(names.removeDuplicates(), 0);
    // Nimbus Sans comes from more than one foundry on Debian (fonts-urw-base35
    // and ghostscript's copy): one entry, Regular before Italic before Bold.
    for (const auto &f : FontMenu::families()) {
        // A machine without this family skips the checks below instead of failing them.
        if (f.name != "Nimbus Sans")
            continue;
        QStringList styles;
        for (const auto &m : f.members)
            styles << m.style;
        ASSERT_GE(styles.size(), 4);
        EXPECT_LT(styles.indexOf("Regular"), styles.indexOf("Italic"));
        EXPECT_LT(styles.indexOf("Italic"), styles.indexOf("Bold"));
        EXPECT_LT(styles.indexOf("Bold"), styles.indexOf("Bold Italic"));
        EXPECT_EQ(FontMenu::displayName("NimbusSans-Bold"), "Nimbus Sans Bold");
    }
}

TEST(FontMenu, CatalogueListsFacesByPostScriptName)
{
    const auto &fams = FontMenu::families();
    ASSERT_FALSE(fams.isEmpty());
    // Points into fams, so it is valid as long as that reference is.
    const FontMenu::Family *lato = nullptr;
    for (const auto &f : fams)
        if (f.name == "Lato")
            lato = &f;
    ASSERT_NE(lato, nullptr) << "the set-up installs Lato";
    bool bold = false;
    for (const auto &m : lato->members)
        bold = bold || m.ps == "Lato-Bold";
    EXPECT_TRUE(bold);
    EXPECT_EQ(FontMenu::displayName("Lato-Bold"), "Lato Bold");
    // A name that no installed face carries is returned unchanged, so the user still sees what is
    // stored.
    EXPECT_EQ(FontMenu::displayName("NoSuchFont-Heavy"), "NoSuchFont-Heavy");
}

// Before the catalogue is read a picker names its face from the families
// that can hold the name: every installed face, a made-up name and an unknown
// one get the catalogue's answer.
TEST(FontMenu, LookingUpANameGivesTheCataloguesAnswer)
{
    // The lower-case spelling makes sure both ways of finding a name treat case alike.
    QStringList names{"NoSuchFont-Heavy", "HelveticaNeue-Bold", "nimbussans-bold", ""};
    for (const auto &f : FontMenu::families())
        for (const auto &m : f.members)
            names << m.ps;
    for (const QString &ps : names)
        EXPECT_EQ(FontMenu::lookUpName(ps), FontMenu::displayName(ps)) << ps.toStdString();
}

TEST(FontPicker, ChoosingAFaceStoresItsPostScriptName)
{
    QString stored = "NoSuchFont-Heavy";
    FontPicker picker("Fonte", {[&] { return stored; }, [&](const QString &s) { stored = s; }});
    EXPECT_EQ(picker.button()->text(), "NoSuchFont-Heavy");
    QMenu *menu = picker.button()->menu();
    ASSERT_NE(menu, nullptr);
    // The families go in when the menu first opens, once.
    emit menu->aboutToShow();
    const qsizetype listed = menu->actions().size();
    emit menu->aboutToShow();
    EXPECT_EQ(menu->actions().size(), listed);
    // An entry is either a plain action that picks a face at once or a submenu of faces. Which
    // families take the plain form depends on the installed fonts, so single may stay null and is
    // tested before use.
    QAction *single = nullptr, *inSub = nullptr;
    for (QAction *a : menu->actions()) {
        if (!a->menu() && !single)
            single = a;
        if (a->menu() && a->text() == "Lato")
            for (QAction *s : a->menu()->actions())
                if (s->text() == "Bold")
                    inSub = s;
    }
    ASSERT_NE(inSub, nullptr);
    inSub->trigger();
    EXPECT_EQ(stored, "Lato-Bold");
    EXPECT_EQ(picker.button()->text(), "Lato Bold");
    if (single) {
        single->trigger();
        // The action carries the PostScript name as its data, apart from the text shown, and that
        // name is what gets stored.
        EXPECT_EQ(stored, single->data().toString());
    }
}
