#pragma once

#include "controller/StreamController.h"
#include "widgets/Binding.h"

#include <QString>

#include <optional>
#include <utility>

class QLabel;
class QVBoxLayout;
class QWidget;

namespace tvx {

// What the stream tabs share: their column, their help texts, the bindings
// onto the stream settings, and the rule that locks what a running
// transmission or recording depends on.
namespace streamtab {

// The tab's column: leading-aligned, 12 between items, nothing around it.
QVBoxLayout *column(QWidget *tab);

// A help text: caption font, secondary colour, wrapping.
QLabel *help(const QString &text, QWidget *parent = nullptr);
// A warning line in the warning colour.
QLabel *warning(const QString &text, QWidget *parent = nullptr);

// One field of the vertical settings; a write assigns the stream settings once.
template <class Field>
Binding<Field> verticalField(StreamController &c, Field VerticalSettings::*member)
{
    return {[&c, member] { return c.state().settings().vertical.*member; },
            [&c, member](const Field &v) {
                StreamSettings s = c.state().settings();
                s.vertical.*member = v;
                c.state().setSettings(s);
            }};
}

// "1920x1080" → (1920, 1080): pieces split at "x", empty ones dropped, those
// that are not whole numbers dropped; exactly two must remain.
std::optional<std::pair<qint64, qint64>> parseSize(const QString &text);
QString sizeText(qint64 width, qint64 height);

// Why a control that the running transmission or recording depends on is
// locked now; empty while nothing runs.
QString lockReason(const StreamController &c, bool whileLive, bool whileRecording);
// Enables `w` when `reason` is empty, else disables it and says why.
void lockFor(QWidget *w, const QString &reason);

} // namespace streamtab
} // namespace tvx
