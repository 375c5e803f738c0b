#pragma once

#include <QFrame>

class QHBoxLayout;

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

} // namespace tvx
