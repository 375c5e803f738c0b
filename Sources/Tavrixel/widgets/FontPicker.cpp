/*
 * Reads the installed fonts into one sorted catalogue, turns PostScript names into readable ones,
 * and offers both through a button with a menu. Reading the catalogue opens a font for each face,
 * so it happens once, on the first call to families(), which may come from a pool thread. Until it
 * is done, displayName answers from a narrower search that asks fontconfig which families can hold
 * the name. Answers are cached under a lock. The button fills its menu on first opening, writes
 * the chosen PostScript name through its binding and then reads the binding again for its text.
 */
#include "widgets/FontPicker.h"

#include <QCollator>
#include <QFontDatabase>
#include <QHBoxLayout>
#include <QHash>
#include <QLabel>
#include <QMenu>
#include <QMap>
#include <QMutex>
#include <QSet>
#include <QThreadPool>
#include <QRawFont>
#include <QtEndian>

#include <fontconfig/fontconfig.h>

#include <atomic>

#include <mutex>

namespace tvx {

namespace FontMenu {

namespace {

quint16 be16(const QByteArray &b, int at)
{
    return qFromBigEndian<quint16>(reinterpret_cast<const uchar *>(b.constData()) + at);
}

// Record 6 of the font's "name" table: its PostScript name.
QString postScriptName(const QRawFont &raw)
{
    const QByteArray t = raw.fontTable("name");
    if (t.size() < 6)
        return {};
    // The table starts with a 6-byte header: the record count is at byte 2 and the start of the
    // string storage at byte 4. Records of 12 bytes follow, each giving its string's offset from
    // that storage.
    const int count = be16(t, 2);
    const int strings = be16(t, 4);
    QString fallback;
    for (int i = 0; i < count; ++i) {
        const int rec = 6 + i * 12;
        if (rec + 12 > t.size())
            break;
        const int platform = be16(t, rec), nameId = be16(t, rec + 6);
        const int len = be16(t, rec + 8), off = be16(t, rec + 10);
        // Lengths and offsets come from the font file, so a record pointing past the table's end
        // is skipped rather than read.
        if (nameId != 6 || strings + off + len > t.size())
            continue;
        const QByteArray s = t.mid(strings + off, len);
        // Platforms 0 (Unicode) and 3 (Windows) store big-endian UTF-16, and the first such name
        // that isn't empty wins. A platform 1 (Macintosh) name is single-byte; it is kept and used
        // when no UTF-16 name turns up.
        if (platform == 0 || platform == 3) {
            QString u;
            for (int k = 0; k + 1 < s.size(); k += 2)
                u += QChar(be16(s, k));
            if (!u.isEmpty())
                return u;
        } else if (platform == 1 && fallback.isEmpty()) {
            fallback = QString::fromLatin1(s);
        }
    }
    return fallback;
}

// The PostScript convention, for faces without a name table entry.
QString madeUpName(const QString &baseName, const QString &style)
{
    // "Nimbus Sans" with style "Bold Italic" gives "NimbusSans-BoldItalic".
    return QString(baseName).remove(' ') + '-' + QString(style).remove(' ');
}

// `family` may carry a foundry tag ("Nimbus Sans [urw]"); the face's own
// family name never does.
QString psNameOf(const QString &family, const QString &baseName, const QString &style)
{
    QFont f(family);
    f.setStyleName(style);
    f.setPixelSize(12);
    const QRawFont raw = QRawFont::fromFont(f);
    // Font matching may hand back another family than the one asked for. Its PostScript name would
    // then be filed under the wrong family, so the name is made up instead.
    QString ps = raw.isValid() && raw.familyName() == baseName ? postScriptName(raw) : QString();
    if (ps.isEmpty())
        ps = madeUpName(baseName, style);
    return ps;
}

} // namespace

QString familyWithoutFoundry(const QString &name)
{
    // Qt names a family offered by several foundries "Family [Foundry]".
    const qsizetype open = name.lastIndexOf(QStringLiteral(" ["));
    return open > 0 && name.endsWith(']') ? name.left(open) : name;
}

void sortFaces(QList<FaceOrder> &faces)
{
    std::stable_sort(faces.begin(), faces.end(), [](const FaceOrder &a, const FaceOrder &b) {
        if (a.weight != b.weight)
            return a.weight < b.weight;
        if (a.italic != b.italic)
            return !a.italic;
        return naturalCompare(a.style, b.style) < 0;
    });
}

namespace {

QList<Family> collectFamilies(const std::function<bool(const QString &)> &wanted)
{
    // One entry per family, whatever number of foundries ship it; a face
    // offered twice (same name or same style) is listed once.
    QMap<QString, QList<FaceOrder>> byFamily;
    // Per family, the faces already listed, under two keys each: the PostScript name, and the
    // case-folded style behind a "\n" that keeps styles apart from names in the same set.
    QMap<QString, QSet<QString>> seen;
    for (const QString &tagged : QFontDatabase::families()) {
        if (QFontDatabase::isPrivateFamily(tagged))
            continue;
        const QString name = familyWithoutFoundry(tagged);
        if (!wanted(name))
            continue;
        for (const QString &style : QFontDatabase::styles(tagged)) {
            const QString ps = psNameOf(tagged, name, style);
            QSet<QString> &known = seen[name];
            if (known.contains(ps) || known.contains(QStringLiteral("\n") + style.toCaseFolded()))
                continue;
            known.insert(ps);
            known.insert(QStringLiteral("\n") + style.toCaseFolded());
            byFamily[name].append({ps, style, QFontDatabase::weight(tagged, style),
                                   QFontDatabase::italic(tagged, style)});
        }
    }
    QStringList names = byFamily.keys();
    // The map's keys arrive in plain string order and the sort is stable, so names that compare
    // equal, such as two differing in case, keep a fixed order.
    sortFamilyNames(names);
    QList<Family> out;
    for (const QString &name : names) {
        QList<FaceOrder> faces = byFamily.value(name);
        if (faces.isEmpty())
            continue;
        sortFaces(faces);
        Family fam{name, {}};
        for (const FaceOrder &f : faces)
            fam.members.append({f.ps, f.style});
        out.append(fam);
    }
    return out;
}

QList<Family> loadFamilies()
{
    return collectFamilies([](const QString &) { return true; });
}

std::atomic<bool> catalogueRead{false};

// The first match in catalogue order wins. A plain face is shown by its family alone ("Nimbus
// Sans"), another with its style ("Nimbus Sans Bold"), and a name not found comes back unchanged.
QString nameIn(const QList<Family> &catalogue, const QString &ps)
{
    for (const Family &fam : catalogue)
        for (const Member &m : fam.members)
            if (m.ps == ps) {
                const bool plain = m.style.compare("Regular", Qt::CaseInsensitive) == 0
                                   || m.style.compare("Normal", Qt::CaseInsensitive) == 0;
                return plain ? fam.name : fam.name + ' ' + m.style;
            }
    return ps;
}

// The families that can hold a face named `ps`: those fontconfig lists under
// that PostScript name (case folded, so never fewer), and those where it is
// the made-up name of a face.
QSet<QString> familiesNaming(const QString &ps)
{
    QSet<QString> found;
    const QByteArray utf8 = ps.toUtf8();
    FcPattern *pattern = FcPatternCreate();
    FcPatternAddString(pattern, FC_POSTSCRIPT_NAME, reinterpret_cast<const FcChar8 *>(utf8.constData()));
    FcObjectSet *objects = FcObjectSetBuild(FC_FAMILY, nullptr);
    if (FcFontSet *faces = FcFontList(nullptr, pattern, objects)) {
        for (int i = 0; i < faces->nfont; ++i) {
            FcChar8 *family = nullptr;
            // A face can carry several family names, for instance one per language, so they are
            // read until the index runs out. The strings belong to the pattern and must be copied
            // before the set is destroyed.
            for (int k = 0; FcPatternGetString(faces->fonts[i], FC_FAMILY, k, &family) == FcResultMatch; ++k)
                found.insert(QString::fromUtf8(reinterpret_cast<const char *>(family)));
        }
        FcFontSetDestroy(faces);
    }
    FcObjectSetDestroy(objects);
    FcPatternDestroy(pattern);
    // fontconfig cannot find a made-up name, so it is rebuilt here for the faces of the remaining
    // families. This opens no font, which keeps the search cheaper than reading the catalogue.
    for (const QString &tagged : QFontDatabase::families()) {
        const QString name = familyWithoutFoundry(tagged);
        if (found.contains(name) || QFontDatabase::isPrivateFamily(tagged))
            continue;
        for (const QString &style : QFontDatabase::styles(tagged))
            if (madeUpName(name, style) == ps)
                found.insert(name);
    }
    return found;
}

// Guards namesCache(): hold it for as long as the reference or an iterator into the hash is in
// use.
QBasicMutex namesLock;
QHash<QString, QString> &namesCache()
{
    static QHash<QString, QString> &names = *new QHash<QString, QString>;
    return names;
}

} // namespace

// Digit runs compare by value, everything else case-folded and by the
// locale, so "Font 2" comes before "font 10".
int naturalCompare(const QString &a, const QString &b)
{
    static const QCollator &words = *new QCollator([] {
        QCollator c;
        c.setCaseSensitivity(Qt::CaseInsensitive);
        return c;
    }());
    qsizetype i = 0, j = 0;
    while (i < a.size() && j < b.size()) {
        const bool da = a[i].isDigit(), db = b[j].isDigit();
        qsizetype ei = i, ej = j;
        // Each run is a stretch of digits or of other characters and is at least one character
        // long, so the loop always moves on.
        while (ei < a.size() && a[ei].isDigit() == da)
            ++ei;
        while (ej < b.size() && b[ej].isDigit() == db)
            ++ej;
        const QStringView ra = QStringView(a).mid(i, ei - i), rb = QStringView(b).mid(j, ej - j);
        int c = 0;
        if (da && db) {
            QStringView na = ra, nb = rb;
            while (na.size() > 1 && na.front() == u'0')
                na = na.mid(1);
            while (nb.size() > 1 && nb.front() == u'0')
                nb = nb.mid(1);
            // Without leading zeros the longer number is the larger one, so no conversion is
            // needed and long runs cannot overflow: "2" against "10" is decided by 1 digit against
            // 2. "07" and "7" count as equal.
            c = na.size() != nb.size() ? (na.size() < nb.size() ? -1 : 1) : na.compare(nb);
        } else {
            c = words.compare(ra, rb);
        }
        if (c != 0)
            return c;
        i = ei;
        j = ej;
    }
    // All shared runs were equal: the name with text left over sorts later, and 0 means neither
    // has any.
    return (a.size() - i > 0) - (b.size() - j > 0);
}

void sortFamilyNames(QStringList &names)
{
    std::stable_sort(names.begin(), names.end(),
                     [](const QString &a, const QString &b) { return naturalCompare(a, b) < 0; });
}

const QList<Family> &families()
{
    // Initialising a local static is thread-safe: a caller arriving while the pool thread reads
    // waits for that read instead of starting a second. The list is never destroyed, so references
    // to it stay valid to the end of the run.
    static const QList<Family> &all = *new QList<Family>([] {
        QList<Family> read = loadFamilies();
        catalogueRead = true;
        return read;
    }());
    return all;
}

void loadInBackground()
{
    QThreadPool::globalInstance()->start([] { families(); });
}

void fill(QMenu *menu, const std::function<void(const QString &)> &pick)
{
    for (const Family &fam : families()) {
        if (fam.members.size() == 1) {
            const QString ps = fam.members.first().ps;
            QAction *a = menu->addAction(fam.name);
            a->setData(ps);
            // The name is captured by value, as the action outlives this loop. The menu is the
            // context object, so the connection ends with it.
            QObject::connect(a, &QAction::triggered, menu, [pick, ps] { pick(ps); });
            continue;
        }
        QMenu *sub = menu->addMenu(fam.name);
        for (const Member &m : fam.members) {
            QAction *a = sub->addAction(m.style);
            a->setData(m.ps);
            const QString ps = m.ps;
            QObject::connect(a, &QAction::triggered, menu, [pick, ps] { pick(ps); });
        }
    }
}

QString lookUpName(const QString &name)
{
    const QSet<QString> candidates = familiesNaming(name);
    if (candidates.isEmpty())
        return name;
    // The candidates may be too many, since fontconfig ignores case; nameIn then compares the
    // PostScript name exactly.
    return nameIn(collectFamilies([&candidates](const QString &f) { return candidates.contains(f); }), name);
}

QString displayName(const QString &name)
{
    {
        // The lock is released before the lookup, so a slow one doesn't hold up other threads. Two
        // threads may then work out the same name, and the later insert replaces the earlier.
        // Names without a face are cached too, and entries stay for the whole run.
        const QMutexLocker lock(&namesLock);
        const auto it = namesCache().constFind(name);
        if (it != namesCache().constEnd())
            return *it;
    }
    const QString shown = catalogueRead ? nameIn(families(), name) : lookUpName(name);
    const QMutexLocker lock(&namesLock);
    namesCache().insert(name, shown);
    return shown;
}

} // namespace FontMenu

FontMenuButton::FontMenuButton(Binding<QString> selection, QWidget *parent)
    : QPushButton(parent), selection_(std::move(selection))
{
    setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
    // Filled when first opened: the catalogue is not needed to show the button.
    auto *menu = new QMenu(this);
    connect(menu, &QMenu::aboutToShow, this, [this, menu] {
        // An empty menu means it was not filled yet; later openings reuse the actions.
        if (menu->isEmpty())
            FontMenu::fill(menu, [this](const QString &ps) { pick(ps); });
    });
    setMenu(menu);
    refresh();
}

void FontMenuButton::pick(const QString &ps)
{
    selection_.write(ps);
    refresh();
}

void FontMenuButton::refresh()
{
    // The text comes from the binding, so call this after the value has changed elsewhere.
    const QString name = FontMenu::displayName(selection_());
    if (text() != name)
        setText(name);
}

FontPicker::FontPicker(const QString &title, Binding<QString> selection, QWidget *parent) : QWidget(parent)
{
    auto *row = new QHBoxLayout(this);
    row->setContentsMargins(0, 0, 0, 0);
    row->addWidget(new QLabel(title, this));
    button_ = new FontMenuButton(std::move(selection), this);
    row->addWidget(button_, 1);
}

void FontPicker::refresh() { button_->refresh(); }

} // namespace tvx
