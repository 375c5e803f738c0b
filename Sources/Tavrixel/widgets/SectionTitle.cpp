/*
 * Builds the heading from a copy of the caption font, so setFont comes after the font changes.
 */
#include "widgets/SectionTitle.h"

#include "widgets/ViewStyle.h"

namespace tvx {

SectionTitle::SectionTitle(const QString &text, QWidget *parent) : QLabel(text.toUpper(), parent)
{
    QFont f = view::captionFont();
    f.setWeight(QFont::DemiBold);
    f.setLetterSpacing(QFont::AbsoluteSpacing, 0.6);
    setFont(f);
    view::setSecondary(this);
}

} // namespace tvx
