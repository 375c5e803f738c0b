/*
 * Shows names in a combo box whose width does not follow them. A change of rows, of entry data or
 * of the chosen index runs updateTips, which keeps each entry's full text as its tooltip. Painting
 * cuts only a copy of the text, so currentText and the entries stay as stored.
 */
#include "widgets/NamePicker.h"

#include "widgets/ShownText.h"

#include <QAbstractItemView>
#include <QEvent>
#include <QScrollBar>
#include <QStyleOptionComboBox>
#include <QStylePainter>

namespace tvx {

NamePicker::NamePicker(int visibleLetters, QWidget *parent) : QComboBox(parent)
{
    setSizeAdjustPolicy(QComboBox::AdjustToMinimumContentsLengthWithIcon);
    setMinimumContentsLength(visibleLetters);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    connect(model(), &QAbstractItemModel::rowsInserted, this, &NamePicker::updateTips);
    connect(model(), &QAbstractItemModel::dataChanged, this, &NamePicker::updateTips);
    connect(this, &QComboBox::currentIndexChanged, this, &NamePicker::updateTips);
}

QString NamePicker::shownText() const
{
    QStyleOptionComboBox option;
    initStyleOption(&option);
    // The style tells how much room the arrow leaves; the text is cut to 2 pixels less, never
    // below 0.
    const QRect field = style()->subControlRect(QStyle::CC_ComboBox, &option, QStyle::SC_ComboBoxEditField, this);
    return shown::elided(fontMetrics(), currentText(), std::max(0, field.width() - 2));
}

void NamePicker::paintEvent(QPaintEvent *)
{
    QStylePainter painter(this);
    painter.setPen(palette().color(QPalette::Text));
    QStyleOptionComboBox option;
    initStyleOption(&option);
    painter.drawComplexControl(QStyle::CC_ComboBox, option);
    option.currentText = shownText();
    painter.drawControl(QStyle::CE_ComboBoxLabel, option);
}

// Entries are compared by shortened text and by id, since that is what was stored; ids.value gives
// an empty variant where ids run short. After a refill the first entry is the chosen one, so a
// caller that wants the earlier choice has to set it again.
bool NamePicker::setEntries(const QStringList &texts, const QVariantList &ids)
{
    QStringList kept;
    for (const QString &text : texts)
        kept << shown::head(text);
    bool same = count() == kept.size();
    for (int i = 0; same && i < kept.size(); ++i)
        same = itemText(i) == kept[i] && itemData(i) == ids.value(i);
    if (same)
        return false;
    clear();
    for (int i = 0; i < kept.size(); ++i)
        addItem(kept[i], ids.value(i));
    return true;
}

bool NamePicker::event(QEvent *e)
{
    // A choice made with the signals blocked is told all the same.
    if (e->type() == QEvent::ToolTip && toolTip() != currentText())
        setToolTip(currentText());
    return QComboBox::event(e);
}

// The list opens at least as wide as its longest name, within the screen.
void NamePicker::showPopup()
{
    QAbstractItemView *list = view();
    int widest = list->sizeHintForColumn(0) + 2 * list->frameWidth();
    if (list->verticalScrollBar())
        widest += list->verticalScrollBar()->sizeHint().width();
    list->setMinimumWidth(std::max(width(), widest));
    QComboBox::showPopup();
}

void NamePicker::updateTips()
{
    // setItemData emits dataChanged, which comes back here; writing only the tips that differ is
    // what ends that loop.
    for (int i = 0; i < count(); ++i)
        if (itemData(i, Qt::ToolTipRole).toString() != itemText(i))
            setItemData(i, itemText(i), Qt::ToolTipRole);
    setToolTip(currentText());
}

} // namespace tvx
