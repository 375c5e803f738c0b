#pragma once

#include "football/Match.h"
#include "widgets/Binding.h"

#include <QWidget>

class QVBoxLayout;

namespace tvx {

// An editable list of people (referees, the broadcast crew): a role and a
// name per row, a remove button per row and "Adicionar". Rows find their
// entry by id on every read and write.
class OfficialsEditor final : public QWidget {
    Q_OBJECT
public:
    OfficialsEditor(Binding<std::vector<Official>> list, const QString &rolePlaceholder, QWidget *parent = nullptr);

    void refresh();
    // The role or the name of the entry with that id; empty when it is gone,
    // and a write to an entry that is gone changes nothing.
    Binding<QString> field(const QUuid &id, QString Official::*member);
    void add();
    void remove(const QUuid &id);
    int rowCount() const;

private:
    void rebuild();

    Binding<std::vector<Official>> list_;
    QString rolePlaceholder_;
    QVBoxLayout *rows_ = nullptr;
    std::vector<QUuid> shown_;
    std::vector<std::function<void()>> refreshers_;
};

} // namespace tvx
