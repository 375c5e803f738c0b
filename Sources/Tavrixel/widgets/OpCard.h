#pragma once

#include <QFrame>

class QHBoxLayout;
class QScrollArea;

namespace tvx {

// The titled card that frames each block of an operation page: a heading
// strip (title, then an optional accessory at its right end) over a divider,
// then the content. An empty title gives no strip and no divider.
class OpCard final : public QFrame {
    Q_OBJECT
public:
    OpCard(const QString &title, QWidget *content, QWidget *trailing = nullptr, QWidget *parent = nullptr);

    QWidget *heading() const { return heading_; }
    QWidget *content() const { return content_; }

protected:
    void paintEvent(QPaintEvent *) override;

private:
    QWidget *heading_ = nullptr;
    QWidget *content_ = nullptr;
};

// A card's content in a vertical scroll view with its bar always shown,
// padded by 12.
QScrollArea *scrolledCardContent(QWidget *content);

} // namespace tvx
