#pragma once

#include <QWidget>

class QLabel;
class QPushButton;

namespace tvx {

class LowerThirdsController;
enum class EditTarget;

// The bar across the top of the preview monitor while a graphic of its page
// is edited: what is edited, "Testar animação", "Cancelar" and "Aplicar no ar".
// The text wraps and the buttons go on in a new line where they lack room, so
// a small preview shows them all whole; its height follows its width.
class EditBanner final : public QWidget {
    Q_OBJECT
public:
    explicit EditBanner(LowerThirdsController &c, QWidget *parent = nullptr);

    void setTarget(EditTarget target);
    QString text() const;
    QPushButton *button(const QString &title) const;

protected:
    void paintEvent(QPaintEvent *) override;

private:
    QLabel *text_ = nullptr;
    QList<QPushButton *> buttons_;
};

} // namespace tvx
