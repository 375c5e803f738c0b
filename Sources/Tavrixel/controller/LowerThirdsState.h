#pragma once

#include "core/LTStyle.h"
#include "core/LowerThird.h"

#include <QObject>
#include <QString>
#include <QUuid>
#include <optional>
#include <vector>

namespace tvx {

// Lower thirds: the rundown, its selection and the item on air, the styles,
// the take's timing and the linked spreadsheet.
// Every write stores the value, then emits `changed`; the fields with an
// observer then emit its signal, whoever wrote them.
class LowerThirdsState final : public QObject {
    Q_OBJECT
public:
    LowerThirdsState() = default;

    const std::vector<LowerThird> &rundown() const { return rundown_; }
    // Stores, then asks for the item on air to be brought up to date, then for a save.
    void setRundown(const std::vector<LowerThird> &value);
    // Counts the rundown's writes: the same count is the same rundown.
    quint64 rundownWrites() const { return rundownWrites_; }
    const std::optional<QUuid> &selection() const { return selection_; }
    void setSelection(const std::optional<QUuid> &value)
    {
        selection_ = value;
        publish();
    }
    const std::optional<QUuid> &onAirID() const { return onAirID_; }
    void setOnAirID(const std::optional<QUuid> &value)
    {
        onAirID_ = value;
        publish();
    }
    const std::vector<LTStyle> &styles() const { return styles_; }
    // Stores, then asks for the item on air to be brought up to date, then for a save.
    void setStyles(const std::vector<LTStyle> &value);
    const std::optional<QUuid> &defaultStyleID() const { return defaultStyleID_; }
    // Stores, then asks for a save.
    void setDefaultStyleID(const std::optional<QUuid> &value);
    const std::optional<QUuid> &editingStyleID() const { return editingStyleID_; }
    void setEditingStyleID(const std::optional<QUuid> &value)
    {
        editingStyleID_ = value;
        publish();
    }
    const double &transition() const { return transition_; }
    // Stores, then asks for a save.
    void setTransition(const double &value);
    const double &autoOut() const { return autoOut_; }
    // Stores, then asks for a save.
    void setAutoOut(const double &value);
    const bool &autoAdvance() const { return autoAdvance_; }
    // Stores, then asks for a save.
    void setAutoAdvance(const bool &value);
    const std::optional<QString> &linkedSheetPath() const { return linkedSheetPath_; }
    void setLinkedSheetPath(const std::optional<QString> &value)
    {
        linkedSheetPath_ = value;
        publish();
    }
    const QString &sheetStatus() const { return sheetStatus_; }
    void setSheetStatus(const QString &value)
    {
        sheetStatus_ = value;
        publish();
    }

signals:
    void changed();
    // The texts or the looks of the item on air may have changed.
    void onAirChanged();
    void saveRequested();

private:
    void publish();

    std::vector<LowerThird> rundown_;
    quint64 rundownWrites_ = 0;
    std::optional<QUuid> selection_;
    std::optional<QUuid> onAirID_;
    std::vector<LTStyle> styles_ = LTStyle::presets();
    std::optional<QUuid> defaultStyleID_;
    std::optional<QUuid> editingStyleID_;
    double transition_ = 0.5;
    double autoOut_ = 0;
    bool autoAdvance_ = true;
    std::optional<QString> linkedSheetPath_;
    QString sheetStatus_;
};

} // namespace tvx
