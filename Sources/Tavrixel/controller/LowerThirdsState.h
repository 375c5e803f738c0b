#pragma once

#include "core/LTStyle.h"
#include "core/LowerThird.h"

#include <QObject>
#include <QString>
#include <QUuid>
#include <optional>
#include <vector>

namespace tvx {

class AppController;

// Lower thirds: the rundown, its selection and the item on air, the styles,
// the take's timing and the linked spreadsheet.
// Every write stores the value, then emits `changed` and the controller's
// `changed`; the fields with an observer then run it, whoever wrote them.
class LowerThirdsState final : public QObject {
    Q_OBJECT
public:
    explicit LowerThirdsState(AppController &owner) : owner_(owner) {}

    const std::vector<LowerThird> &rundown() const { return rundown_; }
    // Stores, then brings the item on air up to date, then saves.
    void setRundown(const std::vector<LowerThird> &value);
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
    // Stores, then brings the item on air up to date, then saves.
    void setStyles(const std::vector<LTStyle> &value);
    const std::optional<QUuid> &defaultStyleID() const { return defaultStyleID_; }
    // Stores, then saves.
    void setDefaultStyleID(const std::optional<QUuid> &value);
    const std::optional<QUuid> &editingStyleID() const { return editingStyleID_; }
    void setEditingStyleID(const std::optional<QUuid> &value)
    {
        editingStyleID_ = value;
        publish();
    }
    const double &transition() const { return transition_; }
    // Stores, then saves.
    void setTransition(const double &value);
    const double &autoOut() const { return autoOut_; }
    // Stores, then saves.
    void setAutoOut(const double &value);
    const bool &autoAdvance() const { return autoAdvance_; }
    // Stores, then saves.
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

private:
    void publish();

    AppController &owner_;
    std::vector<LowerThird> rundown_;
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
