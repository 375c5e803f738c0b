#pragma once

#include <QColor>
#include <QUuid>
#include <QWidget>

#include <optional>
#include <vector>

class QCheckBox;
class QLabel;
class QListView;
class QMenu;
class QToolButton;
class QVBoxLayout;

namespace tvx {

class ActionButton;
class ActionRow;
class LowerThirdsController;
class RundownModel;
struct LowerThird;

// The working area of the lower-third page: TAKE / TIRAR and the layer
// buttons, the rundown with its tools and spreadsheet menu, the selected
// item's editor and what is on air. Everything shown is read from the
// controller and every control calls one controller operation.
class GCOperationView final : public QWidget {
    Q_OBJECT
public:
    GCOperationView(LowerThirdsController &controller, QColor tint, QWidget *parent = nullptr);

    // The most lines the name and the role on air take each.
    static constexpr int onAirLines = 2;

    // Moves the rows at `offsets` to before `destination` (positions in the
    // rundown as it is before the move), as a drop in the list does.
    void moveRows(const std::vector<int> &offsets, int destination);
    // The context menu of the row of `id` (built, not shown).
    QMenu *rowMenu(const QUuid &id);
    // "Vincular planilha": ask for a file, link it and read it.
    void linkSheet();

    ActionButton *button(const QString &title) const;
    QListView *list() const { return list_; }
    RundownModel *rundownModel() const { return model_; }
    QMenu *sheetMenu() const { return sheetMenu_; }
    QLabel *footer() const { return footer_; }
    QWidget *editorSlot() const { return editorBox_; }
    QWidget *onAirRow() const { return onAirRow_; }

    static std::vector<LowerThird> moved(std::vector<LowerThird> list, const std::vector<int> &offsets,
                                         int destination);

private:
    QWidget *actionRow();
    QWidget *rundownCard();
    QWidget *rundownTools();
    QWidget *selectedCard();
    void fillSheetMenu();
    void refresh();
    void refreshList();
    void refreshFooter();
    void refreshEditor();
    void refreshOnAir();

    LowerThirdsController &c_;
    QColor tint_;
    ActionRow *buttons_ = nullptr;
    QListView *list_ = nullptr;
    RundownModel *model_ = nullptr;
    QMenu *sheetMenu_ = nullptr;
    QLabel *footerIcon_ = nullptr;
    QLabel *footer_ = nullptr;
    QCheckBox *autoAdvance_ = nullptr;
    QWidget *editorBox_ = nullptr;
    QVBoxLayout *editorLayout_ = nullptr;
    std::optional<QUuid> editorItem_;
    bool editorShown_ = false;
    QWidget *onAirRow_ = nullptr;
    QString onAirSignature_;
    bool filling_ = false;
};

} // namespace tvx
