#pragma once

#include <QUuid>
#include <QWidget>

#include <map>

class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QMenu;
class QPushButton;
class QToolButton;
class QVBoxLayout;

namespace tvx {

class ChurchState;
class StreamController;
struct VideoSource;

// The programme's sources: one row per source (name, what it is, remove),
// the add menu from the device lists, NDI discovery with the Holyrics video
// switch, and whether the graphics are burnt into the stream.
class StreamSourcesTab final : public QWidget {
    Q_OBJECT
public:
    // The church's group tells whether Holyrics, which switches the
    // programme to its NDI source, is running.
    StreamSourcesTab(StreamController &c, const ChurchState &church, QWidget *parent = nullptr);

    void refresh();

    // What a source row says about the source's device.
    static QString detail(const StreamController &c, const VideoSource &source);
    static QString kindSymbol(const VideoSource &source);

    QToolButton *addButton() const { return add_; }
    QMenu *addMenu() const { return menu_; }
    QToolButton *refreshButton() const { return again_; }
    // The row of a source: its name field is a QLineEdit, its detail a QLabel named "detalhe".
    QWidget *row(const QUuid &id) const;
    int rowCount() const { return int(rows_.size()); }
    QLineEdit *ndiAddresses() const { return ips_; }
    QPushButton *searchNdi() const { return search_; }
    QComboBox *holyricsSource() const { return holyrics_; }
    QLabel *holyricsWarning() const { return warning_; }
    QLabel *ndiHelp() const { return ndiHelp_; }
    QCheckBox *burnGraphics() const { return burn_; }

private:
    void buildMenu();
    void buildNdiBox(QVBoxLayout *col);
    void buildGraphicsBox(QVBoxLayout *col);
    void refreshRows();
    void refreshNdi();

    StreamController &c_;
    const ChurchState &church_;
    QToolButton *add_ = nullptr;
    QMenu *menu_ = nullptr;
    QToolButton *again_ = nullptr;
    QVBoxLayout *list_ = nullptr;
    std::map<QUuid, QWidget *> rows_;
    QLineEdit *ips_ = nullptr;
    QPushButton *search_ = nullptr;
    QComboBox *holyrics_ = nullptr;
    QLabel *warning_ = nullptr;
    QLabel *ndiHelp_ = nullptr;
    QCheckBox *burn_ = nullptr;
};

} // namespace tvx
