#pragma once

#include "church/views/ChurchForm.h"

class QComboBox;
class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QStackedWidget;

namespace tvx {

class ElidedLabel;

// What is wrong with each PIX field as typed, in Portuguese; empty where the
// field is fine. A name, city or description longer than the code allows is
// cut, and the text says what the code will carry instead.
struct PixFieldProblems {
    QString key, name, city, amount, description;

    static PixFieldProblems of(const OfferingSettings &offering);
};

// The tithes-and-offerings card: message, QR source with the PIX fields and
// their live preview, bank lines, format with placement or background, and
// the on-air button.
class OfferingTab final : public ChurchForm {
    Q_OBJECT
public:
    explicit OfferingTab(ChurchController &c, QWidget *parent = nullptr);

    QWidget *pixBlock() const { return pix_; }
    // The preview (white plate with the QR), shown only for a valid payload.
    QWidget *preview() const { return preview_; }
    QPlainTextEdit *payloadText() const { return payload_; }
    QLabel *missingKey() const { return missingKey_; }
    QLabel *problem(const QString &field) const;
    QLineEdit *field(const QString &placeholder) const;
    QLineEdit *amountField() const { return amount_; }
    QComboBox *keyTypePicker() const { return keyType_; }
    QPushButton *button(const QString &label) const;
    ElidedLabel *backgroundName() const { return background_; }
    QComboBox *formatPicker() const { return format_; }

private:
    QWidget *pixFields();
    QLabel *problemLabel(const QString &name);
    void refreshTab();

    QWidget *pix_ = nullptr;
    QWidget *imageRow_ = nullptr;
    QLabel *imageName_ = nullptr;
    QLabel *noQR_ = nullptr;
    QWidget *payloadRow_ = nullptr;
    QWidget *preview_ = nullptr;
    QPlainTextEdit *payload_ = nullptr;
    QLabel *advice_ = nullptr;
    QLabel *missingKey_ = nullptr;
    QLineEdit *amount_ = nullptr;
    QComboBox *keyType_ = nullptr;
    QComboBox *format_ = nullptr;
    QStackedWidget *formatPages_ = nullptr;
    QWidget *cardSliders_ = nullptr;
    QWidget *sideSliders_ = nullptr;
    QWidget *fullRow_ = nullptr;
    ElidedLabel *background_ = nullptr;
    QPushButton *dropBackground_ = nullptr;
};

} // namespace tvx
