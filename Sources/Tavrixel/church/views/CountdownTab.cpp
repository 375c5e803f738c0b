/*
 * Edits the countdown settings and shows the running countdown. The controls write into the church
 * settings through bindings, and a settings or state change comes back through the refresh
 * callbacks, which fill the fields and choose the rows to show. The readout is recomputed from the
 * stored end time and the wall clock rather than counted down. A half-second timer drives it while
 * the countdown is on air and the tab is visible; refresh, show and hide events each decide again
 * whether it should run.
 */
#include "church/views/CountdownTab.h"

#include "church/drawing/CountdownDrawing.h"
#include "controller/ChurchController.h"
#include "graphics/views/LayerButton.h"
#include "widgets/ElidedLabel.h"
#include "widgets/FlowRow.h"
#include "widgets/LabeledSlider.h"
#include "widgets/PlacementSliders.h"
#include "widgets/ViewStyle.h"
#include "widgets/WheelGuard.h"

#include <QCheckBox>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QRegularExpression>
#include <QSpinBox>
#include <QTimer>
#include <QVBoxLayout>

namespace tvx {

namespace {
// Allocated once and never deleted, so no destructor runs for it at program exit.
const QString &unreadableTime = *new QString(QStringLiteral("Horário inválido: use hora:minuto, de 00:00 a 23:59."));
}

// Zero and negative remainders both give the end text, so the readout keeps showing it if the
// layer stays on air past the end. With 0.4 seconds left it is still a formatted time.
QString CountdownTab::readout(double remaining, const QString &endText)
{
    return remaining > 0 ? countdownString(remaining) : endText;
}

std::optional<QTime> CountdownTab::readTimeOfDay(const QString &text)
{
    // One or two digits for the hour, then optionally a separator (colon, h or dot) and optionally
    // the minutes. "19:" passes and means 19:00, while "1930" fails because the separator is
    // missing.
    static const QRegularExpression &form =
        *new QRegularExpression(QStringLiteral("^\\s*(\\d{1,2})\\s*(?:[:h.]\\s*(\\d{1,2})?)?\\s*$"));
    const QRegularExpressionMatch m = form.match(text);
    if (!m.hasMatch())
        return std::nullopt;
    const int hour = m.captured(1).toInt();
    // The minute group is empty for "19" and "19:", which count as the full hour.
    const int minute = m.captured(2).isEmpty() ? 0 : m.captured(2).toInt();
    // The pattern lets through two-digit numbers up to 99, so the range is checked here: "24:00"
    // and "12:60" are refused, "23:59" is accepted.
    if (hour > 23 || minute > 59)
        return std::nullopt;
    return QTime(hour, minute);
}

CountdownTab::CountdownTab(ChurchController &c, PageServices services, QWidget *parent)
    : ChurchForm(c, parent), services_(std::move(services))
{
    QBoxLayout *stack = column();
    const Binding<CountdownSettings> countdown = church(&ChurchSettings::countdown);

    auto [countBox, count] = group(QStringLiteral("Contagem"));
    auto *kind = new QHBoxLayout;
    kind->addWidget(new QLabel(QStringLiteral("Tipo"), this));
    kind->addWidget(segmented(bind::field(countdown, &CountdownSettings::mode),
                              {{CountdownMode::duration, QStringLiteral("Duração")},
                               {CountdownMode::untilTime, QStringLiteral("Até um horário")}}),
                    1);
    count->addLayout(kind);

    durationRow_ = new QWidget(this);
    auto *steppers = new QHBoxLayout(durationRow_);
    steppers->setContentsMargins(0, 0, 0, 0);
    // Makes one spin box from 0 to `hi`, bound both ways to an integer setting. The equality tests
    // in the two directions keep a refresh from causing a write and a write from being repeated.
    const auto stepper = [this](const QString &prefix, int hi, int step, Binding<int> value) {
        auto *box = new QSpinBox(durationRow_);
        box->setPrefix(prefix);
        box->setRange(0, hi);
        box->setSingleStep(step);
        WheelGuard::guard(box);
        connect(box, &QSpinBox::valueChanged, this, [value](int v) {
            if (value() != v)
                value.write(v);
        });
        // Signals are blocked so that filling the box does not store anything. This matters when
        // the stored value is out of range: 900 minutes would show as 600, and the setting stays
        // 900 until the operator changes the box.
        onRefresh([box, value] {
            if (box->value() != value()) {
                const QSignalBlocker block(box);
                box->setValue(value());
            }
        });
        return box;
    };
    minutes_ = stepper(QStringLiteral("Minutos: "), 600, 1, bind::field(countdown, &CountdownSettings::minutes));
    seconds_ = stepper(QStringLiteral("Segundos: "), 59, 5, bind::field(countdown, &CountdownSettings::seconds));
    steppers->addWidget(minutes_);
    steppers->addWidget(seconds_);
    steppers->addStretch(1);
    count->addWidget(durationRow_);

    quickRow_ = new QWidget(this);
    auto *quick = new FlowRow(quickRow_);
    for (int n : {1, 3, 5, 10, 15, 30}) {
        QPushButton *b = smallButton(QString::number(n) + QStringLiteral(" min"));
        b->setParent(quickRow_);
        b->setObjectName(b->text());
        quick->addWidget(b);
        // Two stores, minutes first; their saves coalesce.
        connect(b, &QPushButton::clicked, this, [this, n] {
            // The settings are read again after the first store, so the second one builds on
            // whatever that left behind. "3 min" ends as 3 minutes and 0 seconds, whatever the
            // seconds were before.
            ChurchSettings s = c_.state().settings();
            s.countdown.minutes = n;
            c_.state().setSettings(s);
            s = c_.state().settings();
            s.countdown.seconds = 0;
            c_.state().setSettings(s);
        });
    }
    count->addWidget(quickRow_);

    timeRow_ = new QWidget(this);
    auto *timeRow = new QHBoxLayout(timeRow_);
    timeRow->setContentsMargins(0, 0, 0, 0);
    timeRow->addWidget(new QLabel(QStringLiteral("Até as"), timeRow_));
    time_ = new QLineEdit(timeRow_);
    time_->setPlaceholderText(QStringLiteral("19:00"));
    time_->setFixedWidth(80);
    timeRow->addWidget(time_);
    auto *form = new QLabel(QStringLiteral("(hora:minuto)"), timeRow_);
    view::setSecondary(form);
    timeRow->addWidget(form);
    timeProblem_ = new QLabel(unreadableTime, timeRow_);
    timeProblem_->setFont(view::captionFont());
    timeProblem_->setWordWrap(true);
    timeProblem_->setStyleSheet(QStringLiteral("color: #ff9500;"));
    timeRow->addWidget(timeProblem_, 1);
    count->addWidget(timeRow_);
    // A time is stored when its edit ends, and only when the countdown can
    // read it: an unreadable text changes nothing and the field says why.
    const Binding<QString> target = bind::field(countdown, &CountdownSettings::targetTime);
    // Typing moves just the warning; nothing is stored until the edit ends.
    connect(time_, &QLineEdit::textEdited, this,
            [this](const QString &text) { timeProblem_->setVisible(!readTimeOfDay(text)); });
    // Qt can report the end of one edit twice, on Enter and again when the focus leaves; the
    // comparison with the stored text avoids a second write.
    connect(time_, &QLineEdit::editingFinished, this, [this, target] {
        const QString text = time_->text();
        timeProblem_->setVisible(!readTimeOfDay(text));
        if (readTimeOfDay(text) && text != target())
            target.write(text);
    });
    // The field is left alone while it has the focus, so a refresh from elsewhere cannot wipe a
    // half-typed time. Without focus the stored text returns, replacing an unreadable entry. The
    // warning judges the text in the field, not the stored one.
    onRefresh([this, target] {
        const QString stored = target();
        if (!time_->hasFocus() && time_->text() != stored)
            time_->setText(stored);
        timeProblem_->setVisible(!readTimeOfDay(time_->text()));
    });

    count->addWidget(lineEdit(bind::field(countdown, &CountdownSettings::title), QStringLiteral("Título")));
    count->addWidget(lineEdit(bind::field(countdown, &CountdownSettings::endText), QStringLiteral("Texto ao terminar")));
    count->addWidget(toggle(QStringLiteral("Tirar do ar sozinho ao terminar"),
                            bind::field(countdown, &CountdownSettings::hideAtEnd)));
    stack->addWidget(countBox);

    auto [airBox, air] = group(QStringLiteral("No ar"));
    live_ = new QWidget(this);
    auto *liveStack = new QVBoxLayout(live_);
    liveStack->setContentsMargins(0, 0, 0, 0);
    // The end text is the operator's: a long one is cut with "…".
    readout_ = new ElidedLabel(live_);
    QFont big = readout_->font();
    big.setPointSize(34);
    big.setBold(true);
    big.setStyleHint(QFont::Monospace);
    // A fixed-width face keeps the digits from shifting as the seconds change.
    big.setFamilies({QStringLiteral("DejaVu Sans Mono"), QStringLiteral("Monospace")});
    readout_->setFont(big);
    liveStack->addWidget(readout_);
    auto *fixes = new FlowRow;
    const std::vector<std::pair<QString, double>> corrections{
        {QStringLiteral("−1 min"), -60}, {QStringLiteral("+1 min"), 60}, {QStringLiteral("+5 min"), 300}};
    // Corrections are in seconds. The label doubles as the object name for button(), and its minus
    // is the typographic sign, not a hyphen, so a lookup must use the same character.
    for (const auto &[label, seconds] : corrections) {
        QPushButton *b = smallButton(label);
        b->setParent(live_);
        b->setObjectName(label);
        fixes->addWidget(b);
        connect(b, &QPushButton::clicked, this, [this, s = seconds] { c_.addCountdownTime(s); });
    }
    QPushButton *restart = smallButton(QStringLiteral("Reiniciar"));
    restart->setParent(live_);
    restart->setObjectName(restart->text());
    fixes->addWidget(restart);
    connect(restart, &QPushButton::clicked, this, [this] { c_.startCountdown(); });
    liveStack->addLayout(fixes);
    air->addWidget(live_);
    ChurchController *ctl = &c_;
    onAir_ = new LayerButton(QStringLiteral("Contagem"), c_.state(), [ctl] { return ctl->state().countdownOn(); },
                             [ctl] { ctl->toggleCountdown(); },
                             this);
    air->addWidget(onAir_);
    stack->addWidget(airBox);

    auto [lookBox, look] = group(QStringLiteral("Formato"));
    look->addWidget(toggle(QStringLiteral("Tela cheia (abertura do culto)"),
                           bind::field(countdown, &CountdownSettings::fullscreen)));
    fullRow_ = new QWidget(this);
    auto *full = new QHBoxLayout(fullRow_);
    full->setContentsMargins(0, 0, 0, 0);
    auto *choose = new QPushButton(QStringLiteral("Imagem de fundo…"), fullRow_);
    choose->setObjectName(choose->text());
    background_ = new QLabel(fullRow_);
    view::setSecondary(background_);
    // The width hint is ignored so that a long file name cannot widen the row; the label takes the
    // space the two buttons leave.
    background_->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    dropBackground_ = new QPushButton(QStringLiteral("Tirar"), fullRow_);
    dropBackground_->setObjectName(dropBackground_->text());
    full->addWidget(choose);
    full->addWidget(background_, 1);
    full->addWidget(dropBackground_);
    look->addWidget(fullRow_);
    connect(choose, &QPushButton::clicked, this, [this] { c_.chooseCountdownBackground(); });
    connect(dropBackground_, &QPushButton::clicked, this, [this] {
        // Clears the path in a copy of the settings and stores the copy, leaving the other fields
        // as they were.
        ChurchSettings s = c_.state().settings();
        s.countdown.bgImagePath.reset();
        c_.state().setSettings(s);
    });
    sliders_ = placement(bind::field(countdown, &CountdownSettings::placement), 0.3, 1.6);
    look->addWidget(sliders_);
    stack->addWidget(lookBox);
    stack->addStretch(1);

    // The timer is created stopped and before refresh(), because refreshTab reaches runTimeline,
    // which uses it.
    timeline_ = new QTimer(this);
    timeline_->setInterval(500);
    connect(timeline_, &QTimer::timeout, this, &CountdownTab::tick);
    onRefresh([this] { refreshTab(); });
    refresh();
}

QPushButton *CountdownTab::button(const QString &label) const { return findChild<QPushButton *>(label); }

void CountdownTab::tick()
{
    // Works from the end time on each call, so late or skipped ticks add no drift, and a
    // correction shows at the next one. The cast relies on the constructor having made readout_ an
    // ElidedLabel.
    static_cast<ElidedLabel *>(readout_)->setFullText(readout(c_.state().countdownEnd() - services_.wallNow(), c_.state().settings().countdown.endText));
}

// Starts or stops the timer to match the present state, and may be called at any time. An already
// running timer is not restarted, so frequent refreshes cannot keep putting off its next tick.
void CountdownTab::runTimeline()
{
    const bool wanted = c_.state().countdownOn() && isVisible();
    if (wanted && !timeline_->isActive()) {
        // The first interval is half a second away, so the readout is brought up to date before
        // the timer starts.
        tick();
        timeline_->start();
    } else if (!wanted) {
        timeline_->stop();
    }
}

// Refreshes that came while the tab was hidden left the timer stopped, so it is started here if
// the countdown is on air.
void CountdownTab::showEvent(QShowEvent *event)
{
    ChurchForm::showEvent(event);
    runTimeline();
}

// A hidden tab needs no ticks; the next show event starts them again.
void CountdownTab::hideEvent(QHideEvent *event)
{
    ChurchForm::hideEvent(event);
    runTimeline();
}

// Shows the rows that fit the countdown's kind, on-air state and format. It runs on each refresh
// and writes no settings, so it cannot set off another change.
void CountdownTab::refreshTab()
{
    const ChurchState &church = c_.state();
    const CountdownSettings &s = church.settings().countdown;
    const bool duration = s.mode == CountdownMode::duration;
    durationRow_->setVisible(duration);
    quickRow_->setVisible(duration);
    timeRow_->setVisible(!duration);
    live_->setVisible(church.countdownOn());
    if (church.countdownOn())
        tick();
    // Full screen swaps the placement sliders for the background picture row, so one of the two is
    // visible at a time.
    fullRow_->setVisible(s.fullscreen);
    sliders_->setVisible(!s.fullscreen);
    background_->setText(fileNameOr(s.bgImagePath, QStringLiteral("Fundo: cor do painel com brilho")));
    // An empty path counts as no picture, so there is nothing to remove.
    dropBackground_->setEnabled(s.bgImagePath && !s.bgImagePath->isEmpty());
    // The on-air state may have just changed, so the timer is decided again here.
    runTimeline();
}

} // namespace tvx
