// The placement sliders as the church and media tabs use them: each control
// writes only its own part of the bound placement, and nothing is clamped
// behind the operator's back.
#include "widgets/LabeledSlider.h"
#include "widgets/PlacementSliders.h"

#include <QLocale>
#include <QPushButton>
#include <QSlider>
#include <QTest>

#include <gtest/gtest.h>

using namespace tvx;

namespace {

// A bound placement that counts its writes, as a controller field would.
struct Stored {
    Placement value;
    int writes = 0;
    Binding<Placement> binding()
    {
        return {[this] { return value; }, [this](const Placement &p) {
                    value = p;
                    ++writes;
                }};
    }
};

} // namespace

TEST(PlacementSliders, PresetsWriteTheirFieldsAndKeepTheRest)
{
    struct Case {
        const char *button;
        Placement expected;
    };
    const Placement start{0.3, 0.4, 1.4};
    const Case cases[] = {
        {"Centro", {0.5, 0.5, 1.4}},
        {"Embaixo", {0.5, 0.82, 1.4}},
        {"Em cima", {0.5, 0.18, 1.4}},
        {"Tamanho 1×", {0.3, 0.4, 1}},
    };
    for (const Case &k : cases) {
        Stored s{start};
        PlacementSliders view(s.binding(), 0.3, 1.6);
        QPushButton *b = view.preset(QString::fromUtf8(k.button));
        ASSERT_NE(b, nullptr) << k.button;
        b->click();
        EXPECT_EQ(s.value, k.expected) << k.button;
        EXPECT_EQ(s.writes, 1) << k.button;
    }

    // A preset already in place still writes, so the caller's setter (and its
    // save) runs again.
    Stored centred{{0.5, 0.5, 1}};
    PlacementSliders view(centred.binding(), 0.3, 1.6);
    view.preset(QStringLiteral("Centro"))->click();
    EXPECT_EQ(centred.writes, 1);
}

TEST(PlacementSliders, EachSliderWritesOnlyItsOwnField)
{
    Stored s{{0.2, 0.7, 1.2}};
    PlacementSliders view(s.binding(), 0.1, 2.0);

    view.sizeSlider()->slider()->setValue(LabeledSlider::steps); // the top of the range
    EXPECT_EQ(s.value, (Placement{0.2, 0.7, 2.0}));
    view.horizontalSlider()->slider()->setValue(LabeledSlider::steps / 4);
    EXPECT_EQ(s.value, (Placement{0.25, 0.7, 2.0}));
    view.verticalSlider()->slider()->setValue(0);
    EXPECT_EQ(s.value, (Placement{0.25, 0.0, 2.0}));
    EXPECT_EQ(view.sizeSlider()->valueText(), "2.00");
}

TEST(PlacementSliders, AStoredSizeOutsideTheRangeIsLeftAlone)
{
    QLocale::setDefault(QLocale(QLocale::German, QLocale::Germany));
    Stored s{{0.5, 0.8, 2.5}}; // from an older state file
    PlacementSliders view(s.binding(), 0.3, 1.6);
    view.refresh();
    EXPECT_EQ(s.writes, 0);
    EXPECT_DOUBLE_EQ(s.value.scale, 2.5);
    // The texts keep a point as decimal separator whatever the language.
    EXPECT_EQ(view.sizeSlider()->valueText(), "2.50");
    EXPECT_EQ(view.verticalSlider()->valueText(), "0.80");

    // A change made elsewhere shows on refresh.
    s.value = {0.5, 0.82, 1};
    view.refresh();
    EXPECT_EQ(view.verticalSlider()->valueText(), "0.82");
    EXPECT_EQ(view.sizeSlider()->valueText(), "1.00");
    EXPECT_EQ(s.writes, 0);
    QLocale::setDefault(QLocale::c());
}
