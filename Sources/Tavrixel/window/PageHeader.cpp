/*
 * Builds a page's title strip: a colour bar, symbol, title and badge on the left, and on the right
 * a button that brings back the inspector. The button only writes to the settings; it hides itself
 * when their change signal arrives, so it also follows changes made elsewhere.
 */
#include "window/PageHeader.h"

#include "widgets/Symbols.h"
#include "widgets/ViewStyle.h"
#include "window/ViewSettings.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPainterPath>
#include <QToolButton>

namespace tvx {

namespace {

class AccentBar final : public QWidget {
public:
    explicit AccentBar(QColor color) : color_(color) { setFixedSize(4, 22); }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        QPainterPath bar;
        bar.addRoundedRect(QRectF(rect()), 2, 2);
        p.fillPath(bar, color_);
    }

private:
    QColor color_;
};

// Style sheets take alpha as a whole number up to 255 here, with the fraction cut off: 0.16 gives
// 40 and 0.4 gives 102.
QString rgba(QColor c, double alpha)
{
    return QStringLiteral("rgba(%1,%2,%3,%4)").arg(c.red()).arg(c.green()).arg(c.blue()).arg(int(alpha * 255));
}

// Fill and border are the page's own tint at low opacity, so the badge matches the bar and symbol
// beside it.
QLabel *badge(AppPage page)
{
    auto *label = new QLabel(page == AppPage::settings ? QStringLiteral("Saídas") : QStringLiteral("Operação"));
    label->setObjectName(QStringLiteral("badge"));
    QFont f = view::captionFont();
    f.setWeight(QFont::DemiBold);
    label->setFont(f);
    const QColor t = tint(page);
    label->setStyleSheet(QStringLiteral("QLabel { color: %1; background: %2; border: 1px solid %3;"
                                        " border-radius: 9px; padding: 2px 8px; }")
                             .arg(t.name(), rgba(t, 0.16), rgba(t, 0.4)));
    return label;
}

} // namespace

PageHeader::PageHeader(AppPage page, ViewSettings &settings, QWidget *parent) : QWidget(parent)
{
    setFixedHeight(30);
    auto *row = new QHBoxLayout(this);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(10);
    row->addWidget(new AccentBar(tint(page)));
    auto *symbolLabel = new QLabel;
    symbolLabel->setPixmap(symbol(icon(page), tint(page)).pixmap(20, 20));
    row->addWidget(symbolLabel);
    auto *heading = new QLabel(title(page));
    heading->setObjectName(QStringLiteral("pageTitle"));
    QFont f = view::title3Font();
    f.setBold(true);
    heading->setFont(f);
    row->addWidget(heading);
    row->addWidget(badge(page));
    row->addStretch(1);

    showInspector_ = new QToolButton;
    showInspector_->setText(QStringLiteral("Configuração"));
    showInspector_->setIcon(symbol(QStringLiteral("sidebar.right")));
    showInspector_->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
    showInspector_->setToolTip(QStringLiteral("Mostrar o painel de configuração (Ctrl+Alt+I)"));
    row->addWidget(showInspector_);
    // The lambda uses only the settings, so they are the connection's context as well. They are
    // held by reference and must outlive the header.
    connect(showInspector_, &QToolButton::clicked, &settings, [&settings] { settings.setShowInspector(true); });
    // The button shows exactly while the inspector is hidden.
    const auto follow = [this, &settings] { showInspector_->setVisible(!settings.showInspector()); };
    // With the header as context, the connection ends when the header is destroyed, before its
    // captured pointer could go stale.
    connect(&settings, &ViewSettings::changed, this, follow);
    // Run once by hand, because the signal comes only with the next change.
    follow();
}

} // namespace tvx
