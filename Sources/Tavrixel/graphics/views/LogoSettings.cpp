/*
 * Builds the form for the logo: a row with the file name and a choose button, then a corner picker
 * and two sliders bound to GlobalStyle fields through the controller. A click asks the controller
 * for an image and writes the path to its layers; the label is not set there but reads the path
 * back in the refresh handler. The constructor registers that handler before it follows the
 * controller and calls refresh(), which fills the form the first time.
 */
#include "graphics/views/LogoSettings.h"

#include "graphics/views/ControllerBindings.h"
#include "widgets/LabeledSlider.h"
#include "widgets/ViewStyle.h"

#include <QFileInfo>
#include <QHBoxLayout>
#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <QVBoxLayout>

namespace tvx {

QString fileNameOrNone(const std::optional<QString> &path)
{
    // An unset path and an empty one give the same text; "/a/b/logo.png" gives "logo.png".
    if (!path || path->isEmpty())
        return QStringLiteral("Nenhum arquivo");
    return QFileInfo(*path).fileName();
}

namespace {
// One line, cut in the middle when it does not fit.
class MiddleElidedLabel final : public QLabel {
public:
    using QLabel::QLabel;
    // The whole text is kept apart from the shown one, because setText() receives the cut version
    // and each resize has to cut from the original again.
    void setFullText(const QString &t)
    {
        full_ = t;
        setToolTip(t);
        elide();
    }
    QString fullText() const { return full_; }

protected:
    void resizeEvent(QResizeEvent *e) override
    {
        QLabel::resizeEvent(e);
        elide();
    }

private:
    // The floor of 40 pixels leaves some text to show while the label is still very narrow.
    void elide() { setText(fontMetrics().elidedText(full_, Qt::ElideMiddle, std::max(width(), 40))); }
    QString full_;
};
} // namespace

LogoSettings::LogoSettings(LowerThirdsController &controller, QWidget *parent) : BoundForm(parent)
{
    auto *stack = new QVBoxLayout(this);
    stack->setSpacing(8);
    stack->setContentsMargins(0, 0, 0, 0);

    auto *fileRow = new QHBoxLayout;
    auto *file = new MiddleElidedLabel(this);
    // With Ignored the row takes no width from the text, so a long name cannot widen the form, nor
    // can the text set during a resize ask for another width.
    file->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    view::setSecondary(file);
    file_ = file;
    choose_ = new QPushButton(QStringLiteral("Escolher…"), this);
    fileRow->addWidget(file_, 1);
    fileRow->addWidget(choose_);
    stack->addLayout(fileRow);
    // Both lambdas hold a QPointer, which turns null when the controller is destroyed, so a later
    // click or refresh does nothing.
    QPointer<LowerThirdsController> ctl(&controller);
    connect(choose_, &QPushButton::clicked, this, [ctl] {
        if (!ctl)
            return;
        // No choice leaves the current path as it is.
        if (const std::optional<QString> path = ctl->chooseImage(QStringLiteral("Escolha um PNG com transparência")))
            ctl->layers().setLogoPath(*path);
    });
    onRefresh([file, ctl] {
        if (ctl)
            file->setFullText(fileNameOrNone(ctl->layers().logoPath()));
    });

    const Binding<GlobalStyle> global = bind::global(controller);
    stack->addWidget(labelled(QStringLiteral("Posição"), picker(bind::field(global, &GlobalStyle::logoCorner), cornerEntries())));
    stack->addWidget(slider(QStringLiteral("Tamanho"), bind::field(global, &GlobalStyle::logoHeight), 0.03, 0.3,
                            QStringLiteral("%.2f")));
    stack->addWidget(slider(QStringLiteral("Opacidade"), bind::field(global, &GlobalStyle::logoOpacity), 0.1, 1.0,
                            QStringLiteral("%.2f")));

    follow(controller);
    refresh();
}

} // namespace tvx
