#pragma once

#include "church/views/ChurchForm.h"

#include <QUuid>

#include <optional>

class QCheckBox;
class QComboBox;
class QGroupBox;
class QLabel;
class QLineEdit;
class QMenu;
class QPushButton;
class QToolButton;

namespace tvx {

class CardList;
class ElidedLabel;

// The operator's desk for Bible verses: the Bible and a reference field that
// turns "Jo 3:16-18" into cards, the service's cards, on air and stepping,
// the selected card's editor and the verse's placement. Its own state is
// only the selection, the typed reference, the split switch and the last
// failure text.
class VersesTab final : public ChurchForm {
    Q_OBJECT
public:
    explicit VersesTab(ChurchController &c, QWidget *parent = nullptr);

    // Adds the typed reference's cards, optionally putting the first on air.
    void add(bool goLive);
    // Moves the rows at `offsets` to before `destination`, as a drop does.
    void moveRows(const std::vector<int> &offsets, int destination);
    // The row menu of a card (built, not shown).
    QMenu *rowMenu(const QUuid &id);

    const std::optional<QUuid> &selection() const { return selection_; }
    void select(const std::optional<QUuid> &id);

    QComboBox *versionPicker() const { return version_; }
    QLineEdit *referenceField() const { return query_; }
    QLabel *statusLine() const { return status_; }
    ElidedLabel *feedback() const { return feedback_; }
    ElidedLabel *previewReference() const { return previewRef_; }
    CardList *list() const { return list_; }
    QPushButton *button(const QString &label) const;
    QCheckBox *splitToggle() const { return split_; }
    QGroupBox *editor() const { return editor_; }

private:
    void refreshTab();
    void refreshFeedback();

    std::optional<QUuid> selection_;
    std::optional<QString> message_;
    QComboBox *version_ = nullptr;
    QLabel *status_ = nullptr;
    QLineEdit *query_ = nullptr;
    QCheckBox *split_ = nullptr;
    QWidget *preview_ = nullptr;
    ElidedLabel *previewRef_ = nullptr;
    QLabel *previewText_ = nullptr;
    ElidedLabel *feedback_ = nullptr;
    CardList *list_ = nullptr;
    QGroupBox *editor_ = nullptr;
    QWidget *referenceRow_ = nullptr;
    QWidget *stepRow_ = nullptr;
};

} // namespace tvx
