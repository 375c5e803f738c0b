// Controls that wrap rather than widen a narrow column: a row of buttons
// that goes on in a new line, and a check box whose label wraps.
#include "widgets/FlowRow.h"
#include "widgets/WrappingCheckBox.h"

#include <QPushButton>
#include <QTest>

#include <gtest/gtest.h>

#include <set>

using namespace tvx;

TEST(FlowRow, GoesOnInANewLineWherePastTheEdge)
{
    struct Case {
        int width, lines;
    };
    // Four 80-wide buttons, 6 apart: one line needs 338.
    for (const Case k : {Case{338, 1}, Case{337, 2}, Case{170, 2}, Case{165, 4}, Case{80, 4}}) {
        QWidget holder;
        auto *row = new FlowRow(&holder);
        for (int i = 0; i < 4; ++i) {
            auto *b = new QPushButton(QString::number(i));
            b->setFixedSize(80, 24);
            row->addWidget(b);
        }
        holder.show();
        EXPECT_EQ(row->minimumSize().width(), 80);
        holder.resize(k.width, row->heightForWidth(k.width));
        row->activate();
        std::set<int> tops;
        for (QPushButton *b : holder.findChildren<QPushButton *>()) {
            tops.insert(b->y());
            EXPECT_LE(b->geometry().right(), k.width - 1) << k.width;
        }
        EXPECT_EQ(int(tops.size()), k.lines) << k.width;
        EXPECT_EQ(row->heightForWidth(k.width), k.lines * 24 + (k.lines - 1) * 6) << k.width;
    }
}

TEST(FlowRow, AHiddenControlTakesNoPlace)
{
    QWidget holder;
    auto *row = new FlowRow(&holder);
    std::vector<QPushButton *> buttons;
    for (int i = 0; i < 4; ++i) {
        buttons.push_back(new QPushButton(QString::number(i)));
        buttons.back()->setFixedSize(80, 24);
        row->addWidget(buttons.back());
    }
    buttons[1]->hide();
    holder.show();
    holder.resize(252, row->heightForWidth(252));
    row->activate();
    EXPECT_EQ(row->heightForWidth(252), 24);
    EXPECT_EQ(buttons[2]->x(), 86);
}

// A right-aligned control and those after it keep to the right edge of
// their line, on the first line or on the next when it wraps.
TEST(FlowRow, ARightAlignedControlKeepsToTheRightEdge)
{
    struct Case {
        int width, titleX, addX, removeX, addY;
    };
    // A 100-wide title, then 80 and 30 wide buttons, 6 apart: 222 in one line.
    for (const Case k : {Case{300, 0, 184, 270, 0}, Case{222, 0, 106, 192, 0}, Case{150, 0, 34, 120, 30}}) {
        QWidget holder;
        auto *row = new FlowRow(&holder);
        const auto button = [&](int width) {
            auto *b = new QPushButton;
            b->setFixedSize(width, 24);
            row->addWidget(b);
            return b;
        };
        QPushButton *title = button(100);
        QPushButton *add = button(80);
        QPushButton *remove = button(30);
        row->setAlignment(add, Qt::AlignRight);
        holder.show();
        holder.resize(k.width, row->heightForWidth(k.width));
        row->activate();
        EXPECT_EQ(title->x(), k.titleX) << k.width;
        EXPECT_EQ(add->x(), k.addX) << k.width;
        EXPECT_EQ(remove->x(), k.removeX) << k.width;
        EXPECT_EQ(add->y(), k.addY) << k.width;
        EXPECT_EQ(remove->y(), k.addY) << k.width;
    }
}

TEST(WrappingCheckBox, WrapsItsLabelAndTogglesFromAnyWord)
{
    QWidget holder;
    auto *box = new WrappingCheckBox(QStringLiteral("Completar o texto dos versículos pelo banco da Bíblia"), &holder);
    const int oneLine = box->sizeHint().width();
    const int narrow = oneLine / 2;
    EXPECT_LE(box->minimumSizeHint().width(), narrow);
    EXPECT_GT(box->heightForWidth(narrow), box->sizeHint().height()) << "two lines or more";
    EXPECT_EQ(box->heightForWidth(oneLine), box->sizeHint().height());
    holder.show();
    box->setGeometry(0, 0, narrow, box->heightForWidth(narrow));
    // The last line's end.
    QTest::mouseClick(box, Qt::LeftButton, {}, QPoint(narrow / 2, box->height() - 3));
    EXPECT_TRUE(box->isChecked());
}
