#pragma once

#include "widgets/Binding.h"

#include <QList>
#include <QPushButton>
#include <QString>
#include <QWidget>

#include <functional>

class QMenu;

namespace tvx {

// The catalogue of installed fonts, built once per run and shared by every
// font picker. Faces are stored by PostScript name, as the style files do.
namespace FontMenu {

struct Member {
    QString ps;    // PostScript name
    QString style; // the face's name within its family
};

struct Family {
    QString name;
    QList<Member> members;
};

const QList<Family> &families();
// Reads the catalogue on a pool thread, so a later families() waits less or
// not at all. Needs the application object.
void loadInBackground();

// Orders family names as a person would: case folded, digits by value.
void sortFamilyNames(QStringList &names);
int naturalCompare(const QString &a, const QString &b);

// "Nimbus Sans [urw]" → "Nimbus Sans".
QString familyWithoutFoundry(const QString &name);

// A face with what orders it within its family.
struct FaceOrder {
    QString ps;
    QString style;
    int weight = 0;
    bool italic = false;
};
// Lightest first; upright before italic at the same weight.
void sortFaces(QList<FaceOrder> &faces);

// Fills `menu` with all families: single-face families as items, others as
// submenus of their faces. `pick` receives the chosen PostScript name.
void fill(QMenu *menu, const std::function<void(const QString &)> &pick);

// The name shown for a PostScript name; the name itself when no installed
// face carries it.
QString displayName(const QString &name);
// The same answer read from the families that can hold the name alone, in
// the catalogue's order: what displayName gives while the catalogue is read.
QString lookUpName(const QString &name);

} // namespace FontMenu

// A pull-down button listing every installed face; shows the chosen one.
class FontMenuButton final : public QPushButton {
    Q_OBJECT
public:
    explicit FontMenuButton(Binding<QString> selection, QWidget *parent = nullptr);
    void refresh();
    void pick(const QString &ps);

private:
    Binding<QString> selection_;
};

class FontPicker final : public QWidget {
    Q_OBJECT
public:
    FontPicker(const QString &title, Binding<QString> selection, QWidget *parent = nullptr);
    void refresh();
    FontMenuButton *button() const { return button_; }

private:
    FontMenuButton *button_ = nullptr;
};

} // namespace tvx
