#pragma once

#include <QStyledItemDelegate>

namespace tvx {

// Draws one rundown line: on-air bar, title over subtitle, the style's name
// and, for the item on air, the "NO AR" badge. Every line has one height,
// whatever its texts, so a long rundown lays out without measuring rows.
class RundownDelegate final : public QStyledItemDelegate {
    Q_OBJECT
public:
    using QStyledItemDelegate::QStyledItemDelegate;

    // Where each part of a line goes; the badge is empty off air.
    struct Layout {
        QRect bar, title, subtitle, style, badge;
    };
    static Layout layout(const QStyleOptionViewItem &option, const QModelIndex &index);
    static QString badgeText() { return QStringLiteral("NO AR"); }

    QSize sizeHint(const QStyleOptionViewItem &option, const QModelIndex &index) const override;
    void paint(QPainter *painter, const QStyleOptionViewItem &option, const QModelIndex &index) const override;
};

} // namespace tvx
