#pragma once

#include <QLabel>
#include <QString>

namespace tvx {

// One line that never asks for more width than its place gives it: a text
// too long is cut with "…" at the width it has, and the whole text (up to
// `tooltipRoom` characters) is its tooltip. Laying out a cut line costs the
// same whatever the text's length.
class ElidedLabel final : public QLabel {
    Q_OBJECT
public:
    static constexpr int tooltipRoom = 500;

    explicit ElidedLabel(QWidget *parent = nullptr);

    void setFullText(const QString &text);
    const QString &fullText() const { return full_; }

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    void resizeEvent(QResizeEvent *e) override;

private:
    void fit();

    QString full_;
};

} // namespace tvx
