// Typed Bible references in Brazilian Portuguese ("Jo 3:16", "1 Co 13:4-7").

#include "church/Bible.h"

#include <QHash>
#include <QRegularExpression>
#include <QStringList>

namespace tvx {

namespace {

// Accepted abbreviations per book code, already folded. No abbreviation
// belongs to two books: "jo" is João and "jn" Jonas; "fil" is Filipenses.
const QHash<QString, QStringList> &abbreviations()
{
    // Allocated once and never freed, so no destructor runs at exit while another thread may still
    // be looking up. Entries must be written as `fold` would return them, because `findBook`
    // compares them exactly: "1co", not "1 Co".
    static const QHash<QString, QStringList> &table = *new QHash<QString, QStringList>{
        {"GEN", {"gn", "gen"}}, {"EXO", {"ex", "exo"}}, {"LEV", {"lv", "lev"}}, {"NUM", {"nm", "num"}},
        {"DEU", {"dt", "deut"}}, {"JOS", {"js", "jos"}}, {"JDG", {"jz", "juiz"}}, {"RUT", {"rt", "rut"}},
        {"1SA", {"1sm", "1sam"}}, {"2SA", {"2sm", "2sam"}}, {"1KI", {"1rs", "1re"}}, {"2KI", {"2rs", "2re"}},
        {"1CH", {"1cr", "1cro"}}, {"2CH", {"2cr", "2cro"}}, {"EZR", {"ed", "esd"}}, {"NEH", {"ne", "nee"}},
        {"EST", {"et", "est"}}, {"JOB", {"job"}}, {"PSA", {"sl", "sal", "salmo"}}, {"PRO", {"pv", "pr", "prov"}},
        {"ECC", {"ec", "ecl"}}, {"SNG", {"ct", "can", "cantares", "cantico", "canticodoscanticos"}},
        {"ISA", {"is", "isa"}}, {"JER", {"jr", "jer"}}, {"LAM", {"lm", "lam"}}, {"EZK", {"ez", "eze"}},
        {"DAN", {"dn", "dan"}}, {"HOS", {"os", "ose"}}, {"JOL", {"jl"}}, {"AMO", {"am"}}, {"OBA", {"ob", "obd"}},
        {"JON", {"jn", "jon"}}, {"MIC", {"mq", "miq"}}, {"NAM", {"na"}}, {"HAB", {"hc", "hab"}},
        {"ZEP", {"sf", "sof"}}, {"HAG", {"ag"}}, {"ZEC", {"zc", "zac"}}, {"MAL", {"ml", "mal"}},
        {"MAT", {"mt", "mat"}}, {"MRK", {"mc", "mar"}}, {"LUK", {"lc", "luc"}}, {"JHN", {"jo", "joa"}},
        {"ACT", {"at"}}, {"ROM", {"rm", "rom"}}, {"1CO", {"1co", "1cor"}}, {"2CO", {"2co", "2cor"}},
        {"GAL", {"gl", "gal"}}, {"EPH", {"ef"}}, {"PHP", {"fp", "fl", "fil"}}, {"COL", {"cl", "col"}},
        {"1TH", {"1ts", "1tes"}}, {"2TH", {"2ts", "2tes"}}, {"1TI", {"1tm", "1tim"}}, {"2TI", {"2tm", "2tim"}},
        {"TIT", {"tt", "tit"}}, {"PHM", {"fm", "flm", "filem"}}, {"HEB", {"hb", "heb"}}, {"JAS", {"tg"}},
        {"1PE", {"1pe", "1pd"}}, {"2PE", {"2pe", "2pd"}}, {"1JN", {"1jo"}}, {"2JN", {"2jo"}}, {"3JN", {"3jo"}},
        {"JUD", {"jd"}}, {"REV", {"ap", "apoc"}},
    };
    return table;
}

// A run of decimal digits of any script as a number; none when empty or too large.
std::optional<long long> readNumber(QStringView digits)
{
    // Twelve digits stay below 10^12, so the sum below can't overflow a `long long`.
    if (digits.isEmpty() || digits.size() > 12)
        return std::nullopt;
    long long n = 0;
    for (QChar c : digits) {
        if (c.category() != QChar::Number_DecimalDigit)
            return std::nullopt;
        n = n * 10 + c.digitValue();
    }
    return n;
}

// More verses than the longest chapter holds, repeats included.
constexpr size_t wantedRoom = 201;
// More than any reference needs: the characters a look-up reads.
constexpr qsizetype referenceRoom = 500;

// The wanted verse numbers of a typed list ("1-3,5"), 201 at most, so a far
// end or a long list builds no long passage.
std::vector<long long> wantedVerses(const QString &list)
{
    // "1-3,5" gives 1, 2, 3, 5: commas separate pieces, and a hyphen makes a range within one.
    // Order and repeats are kept as typed.
    std::vector<long long> wanted;
    for (const QString &piece : list.split(u',', Qt::SkipEmptyParts)) {
        if (wanted.size() >= wantedRoom)
            break;
        std::vector<long long> numbers;
        for (const QString &part : piece.split(u'-', Qt::SkipEmptyParts))
            if (auto n = readNumber(part))
                numbers.push_back(*n);
        if (numbers.empty())
            continue;
        const long long a = numbers[0];
        // An unfinished range such as "5-" counts as verse 5 alone, and numbers after the second
        // are ignored.
        const long long b = numbers.size() > 1 ? numbers[1] : a;
        // A descending range such as "9-4" adds nothing.
        if (b < a)
            continue;
        // The limit is tested inside the loop as well, so "1-999999999999" stops at 201 entries
        // instead of filling memory.
        for (long long n = a; n <= b && wanted.size() < wantedRoom; ++n)
            wanted.push_back(n);
    }
    return wanted;
}

// Strips the characters in `chars` from both ends only; text made up of nothing else comes back
// empty.
QString trimmedOf(const QString &text, const QString &chars)
{
    qsizetype from = 0;
    qsizetype to = text.size();
    while (from < to && chars.contains(text.at(from)))
        ++from;
    while (to > from && chars.contains(text.at(to - 1)))
        --to;
    return text.mid(from, to - from);
}

} // namespace

QString Bible::fold(const QString &text)
{
    // Compatibility decomposition splits "é" into "e" and a combining mark, which the loop then
    // drops. It also turns forms such as a superscript digit into the plain one.
    const QString decomposed = text.normalized(QString::NormalizationForm_KD);
    QString out;
    out.reserve(decomposed.size());
    for (QChar c : decomposed) {
        if (c.category() == QChar::Mark_NonSpacing)
            continue;
        if (c.isLetterOrNumber())
            out += c.toLower();
    }
    return out;
}

// Tries Jó, then abbreviations, whole names and name beginnings, each over all books before the
// next. So "jo" finds João by its abbreviation, although Josué comes earlier and begins the same
// way. Among beginnings the first book in file order wins.
std::optional<int> Bible::findBook(const QString &text) const
{
    qsizetype from = 0;
    qsizetype to = text.size();
    while (from < to && text.at(from).isSpace())
        ++from;
    while (to > from && text.at(to - 1).isSpace())
        --to;
    // Only lowered, not folded: the accent is all that tells "jó" from "jo".
    const QString plain = text.mid(from, to - from).toLower();
    // Jó has no abbreviation of its own: "jo" is João.
    if (plain == QStringLiteral("jó") || plain == QStringLiteral("jó.")) {
        for (size_t i = 0; i < books_.size(); ++i)
            if (books_[i].id == QLatin1String("JOB"))
                return int(i);
        // Without a Job in this Bible the search ends here; going on would fold the text to "jo"
        // and answer with João.
        return std::nullopt;
    }
    const QString folded = fold(text);
    // An empty string begins every name, so punctuation alone would otherwise match the first
    // book.
    if (folded.isEmpty() || books_.empty())
        return std::nullopt;
    const auto &table = abbreviations();
    for (size_t i = 0; i < books_.size(); ++i) {
        const auto found = table.constFind(books_[i].id);
        if (found != table.constEnd() && found->contains(folded))
            return int(i);
    }
    for (size_t i = 0; i < books_.size(); ++i)
        if (foldedNames_[i] == folded)
            return int(i);
    for (size_t i = 0; i < books_.size(); ++i)
        if (foldedNames_[i].startsWith(folded))
            return int(i);
    return std::nullopt;
}

// Cleans the text, splits it into book, chapter and verse list, and then collects the verses that
// exist. Each failing step returns none, so a returned passage holds at least one verse with text.
std::optional<Bible::Passage> Bible::lookup(const QString &reference) const
{
    static const QRegularExpression &parenthesis = *new QRegularExpression(QStringLiteral("\\(.*?\\)"));
    // "1 Co 13:4-7" splits into "1 Co", "13" and "4-7"; "Sl 23" leaves the third group empty. The
    // pattern is tied to the start but not to the end, so words after the reference are ignored.
    static const QRegularExpression &pattern = *new QRegularExpression(
        QStringLiteral("^\\s*([1-3]?\\s*\\.?\\s*[^\\d\\s][^\\d]*?)\\s*(\\d+)\\s*(?:[:.,]\\s*([\\d\\s,\\-]+))?"),
        // A pasted reference carries no-break spaces and other scripts' digits.
        QRegularExpression::UseUnicodePropertiesOption);
    // A reference is short: of a pasted page only its start is read, so a
    // look-up costs the same whatever was pasted.
    QString text = reference.left(referenceRoom);
    // Must go before matching: in "(ver 2) Jo 3:16" the 2 would otherwise be taken as the chapter.
    text.remove(parenthesis);
    // En and em dashes become hyphens, the only range sign the pattern and `wantedVerses` know.
    text.replace(QChar(0x2013), u'-').replace(QChar(0x2014), u'-');
    text = text.trimmed();
    const QRegularExpressionMatch m = pattern.match(text);
    if (!m.hasMatch())
        return std::nullopt;
    const auto chapter = readNumber(m.capturedView(2));
    if (!chapter)
        return std::nullopt;
    const auto index = findBook(m.captured(1));
    if (!index)
        return std::nullopt;
    const Book &book = books_[*index];
    // Compared at full width before indexing, so a huge chapter number can't wrap into range.
    if (*chapter < 1 || *chapter > qsizetype(book.chapters.size()))
        return std::nullopt;
    const std::vector<QString> &verses = book.chapters[*chapter - 1];

    // The list is rebuilt with ASCII digits and no spaces, so "16 - 18" becomes "16-18". Both the
    // verse search and the displayed reference use this form.
    QString list;
    for (QChar c : m.capturedView(3))
        if (c.category() == QChar::Number_DecimalDigit)
            list += QChar(u'0' + c.digitValue());
        else if (!c.isSpace())
            list += c;
    std::vector<long long> wanted = wantedVerses(list);
    // With no usable verse number the whole chapter is taken, and the limit of 201 doesn't apply.
    if (wanted.empty())
        for (long long n = 1; n <= std::max<long long>(1, qsizetype(verses.size())); ++n)
            wanted.push_back(n);

    Passage passage;
    passage.book = book.name;
    passage.chapter = int(*chapter);
    for (long long n : wanted)
        if (n >= 1 && n <= qsizetype(verses.size()) && !verses[n - 1].isEmpty())
            passage.verses.push_back({int(n), verses[n - 1]});
    if (passage.verses.empty())
        return std::nullopt;
    passage.reference = book.name + u' ' + QString::number(*chapter);
    // A dangling separator isn't shown: "16-" appears as ":16", and an empty list leaves just book
    // and chapter, as in "Salmos 23".
    const QString shown = trimmedOf(list, QStringLiteral(",-"));
    if (!shown.isEmpty())
        passage.reference += u':' + shown;
    return passage;
}

QString Bible::superscript(long long number)
{
    // A table is needed because superscript 1, 2 and 3 lie apart from the other digits in Unicode,
    // so adding an offset wouldn't work. Other characters, such as a minus sign, pass through
    // unchanged.
    static const char16_t digits[] = {0x2070, 0x00B9, 0x00B2, 0x00B3, 0x2074, 0x2075, 0x2076, 0x2077, 0x2078, 0x2079};
    QString out;
    for (QChar c : QString::number(number))
        out += (c >= u'0' && c <= u'9') ? QChar(digits[c.unicode() - u'0']) : c;
    return out;
}

QString Bible::Passage::joined(bool numbered) const
{
    QStringList parts;
    // A single verse gets no number even when numbering is asked for; two verses give "¹⁶ text ¹⁷
    // text".
    const bool withNumbers = numbered && verses.size() > 1;
    for (const PassageVerse &v : verses)
        parts << (withNumbers ? superscript(v.number) + u' ' + v.text : v.text);
    return parts.join(u' ');
}

} // namespace tvx
