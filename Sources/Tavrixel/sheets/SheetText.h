#pragma once

#include <QString>
#include <QStringView>

#include <QStringList>

#include <initializer_list>
#include <optional>
#include <vector>

// Small text rules shared by the spreadsheet reader and the row mappings.
namespace tvx::sheettext {

// Spaces and tabs (Unicode Zs and U+0009), not line ends.
bool isSpace(QChar c);
// Spaces, tabs and every line end.
bool isSpaceOrLineEnd(QChar c);

// Trims spaces and tabs at both ends, keeping line ends.
QString trimSpaces(QStringView text);
// Trims every white space and line end at both ends.
QString trimAll(QStringView text);

// Case- and accent-insensitive form for comparing headers and names
// ("Função", "FUNÇÃO" and "funcao" all give "funcao"), trimmed of spaces.
QString fold(QStringView text);

// A whole decimal number of ASCII digits with an optional sign; none when
// anything else is in the text or it does not fit 64 bits.
std::optional<qint64> wholeNumber(QStringView text);

// Every numeric character of the text, wherever it stands, read as one decimal
// number; none when there are none, one is not an ASCII digit, or it overflows.
std::optional<qint64> collectedDigits(QStringView text);

// The rows that hold something: at least one cell that is not empty once its
// spaces and tabs are trimmed.
std::vector<QStringList> keptRows(const std::vector<QStringList> &rows);

// The leftmost column whose folded header equals one of `synonyms`.
std::optional<qsizetype> findColumn(const QStringList &foldedHeader, std::initializer_list<const char16_t *> synonyms);

// The cell at `column` trimmed of all white space; empty when the row is
// shorter, the index is negative or there is no such column.
QString cell(const QStringList &row, std::optional<qsizetype> column);

} // namespace tvx::sheettext
