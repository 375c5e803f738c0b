/*
 * One row for choosing an image: the path comes from a callback on each refresh(), is reduced to
 * its file name and shown by a label that cuts it to fit. The row keeps no path of its own, and
 * its buttons only forward clicks, so whoever changes the file behind the callback has to call
 * refresh() afterwards.
 */
#include "media/views/FileRow.h"

#include "widgets/Symbols.h"
#include "widgets/ViewStyle.h"

#include <QFileInfo>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>

#include <algorithm>

namespace tvx {

namespace {
// Cut in the middle, so the start of the name and its extension both show.
class MiddleCut final : public QLabel {
public:
    void setFull(const QString &text)
    {
        // The uncut text is kept apart because text() holds the cut one; each new cut starts from
        // full_, so widening the row brings letters back.
        full_ = text;
        setToolTip(text);
        cut();
    }
    QString full() const { return full_; }

protected:
    void resizeEvent(QResizeEvent *e) override
    {
        QLabel::resizeEvent(e);
        cut();
    }

private:
    // The floor of 40 px keeps a few characters even while the label is still narrower than that.
    void cut() { setText(fontMetrics().elidedText(full_, Qt::ElideMiddle, std::max(width(), 40))); }
    QString full_;
};
} // namespace

FileRow::FileRow(const QString &title, std::function<std::optional<QString>()> path, std::function<void()> choose,
                 std::function<void()> clear, QWidget *parent)
    : QWidget(parent), path_(std::move(path))
{
    auto *row = new QHBoxLayout(this);
    row->setContentsMargins(0, 0, 0, 0);
    auto *label = new QLabel(title, this);
    // Titles line up at 120 px; a desktop's larger text widens one rather than cut it.
    label->setFixedWidth(std::max(120, label->sizeHint().width()));
    row->addWidget(label);
    auto *name = new MiddleCut;
    // Ignored takes the text's length out of the layout, so a long name cannot widen the row and
    // setting a cut text cannot trigger another resize.
    name->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    view::setSecondary(name);
    name_ = name;
    row->addWidget(name_, 1);
    choose_ = new QPushButton(QStringLiteral("Escolher…"), this);
    clear_ = new QPushButton(symbol(QStringLiteral("xmark")), QString(), this);
    clear_->setToolTip(QStringLiteral("Remover a imagem"));
    row->addWidget(choose_);
    row->addWidget(clear_);
    connect(choose_, &QPushButton::clicked, this, [choose = std::move(choose)] {
        if (choose)
            choose();
    });
    connect(clear_, &QPushButton::clicked, this, [clear = std::move(clear)] {
        if (clear)
            clear();
    });
    // Needs name_ and clear_ in place, and calls the path callback already during construction.
    refresh();
}

void FileRow::refresh()
{
    const std::optional<QString> path = path_ ? path_() : std::nullopt;
    static_cast<MiddleCut *>(name_)->setFull(path ? QFileInfo(*path).fileName() : QStringLiteral("nenhuma"));
    clear_->setVisible(path.has_value());
}

QString FileRow::shownName() const { return static_cast<MiddleCut *>(name_)->full(); }

} // namespace tvx
