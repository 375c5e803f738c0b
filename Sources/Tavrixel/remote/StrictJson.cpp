/*
 * Runs the nlohmann parser over the bytes with a SAX handler that accepts each value and stores
 * nothing, so a check builds no document in memory. A failed parse comes back as the position
 * where the parser stopped.
 */
#include "remote/StrictJson.h"

#include <nlohmann/json.hpp>

#include <algorithm>
#include <string>

namespace tvx::StrictJson {

namespace {

// Reads every value and keeps none: only where reading stopped matters.
struct Reader final : nlohmann::json_sax<nlohmann::json> {
    std::optional<qsizetype> at;
    bool null() override { return true; }
    bool boolean(bool) override { return true; }
    bool number_integer(number_integer_t) override { return true; }
    bool number_unsigned(number_unsigned_t) override { return true; }
    bool number_float(number_float_t, const string_t &) override { return true; }
    bool string(string_t &) override { return true; }
    bool binary(binary_t &) override { return true; }
    bool start_object(std::size_t) override { return true; }
    bool key(string_t &) override { return true; }
    bool end_object() override { return true; }
    bool start_array(std::size_t) override { return true; }
    bool end_array() override { return true; }
    bool parse_error(std::size_t position, const std::string &, const nlohmann::detail::exception &) override
    {
        // Returning false ends the parse; the position stays here for error() to read.
        at = qsizetype(position);
        return false;
    }
};

} // namespace

std::optional<qsizetype> error(const QByteArray &json)
{
    // The library skips a byte-order mark; JSON.parse does not.
    if (json.startsWith("\xEF\xBB\xBF"))
        return 1;
    Reader reader;
    const char *begin = json.constData();
    // The last two arguments make bytes after the first value an error and leave comments refused.
    if (nlohmann::json::sax_parse(begin, begin + json.size(), &reader, nlohmann::json::input_format_t::json, true,
                                  false))
        return std::nullopt;
    // The size stands in when no position was recorded, and the floor of 1 keeps the result
    // 1-based, even for empty input.
    return std::max<qsizetype>(1, reader.at.value_or(json.size()));
}

} // namespace tvx::StrictJson
