// Reading the church records: each starts from its defaults and takes every
// field that is present and good; the field tables do the rest.
#include "church/ChurchSettings.h"

namespace tvx {

namespace {
// Building the record first is what supplies the defaults: a key that is absent leaves its member
// as constructed. The issues pointer may be null, as it is by default, and is handed on without
// being touched here.
template <typename R>
R readRecord(const QJsonObject &o, json::Issues *issues, const QString &context)
{
    R record;
    fields::read(record, o, fields::Place{context, issues});
    return record;
}
} // namespace

ChurchTheme ChurchTheme::fromJson(const QJsonObject &o, json::Issues *issues, const QString &context)
{
    return readRecord<ChurchTheme>(o, issues, context);
}
LyricsStyle LyricsStyle::fromJson(const QJsonObject &o, json::Issues *issues, const QString &context)
{
    return readRecord<LyricsStyle>(o, issues, context);
}
HolyricsSettings HolyricsSettings::fromJson(const QJsonObject &o, json::Issues *issues, const QString &context)
{
    return readRecord<HolyricsSettings>(o, issues, context);
}
WebSourceSettings WebSourceSettings::fromJson(const QJsonObject &o, json::Issues *issues, const QString &context)
{
    return readRecord<WebSourceSettings>(o, issues, context);
}
// The default-built verse already has a new id, so an object without an "id" gets a different one
// each time it is read.
Verse Verse::fromJson(const QJsonObject &o, json::Issues *issues, const QString &context)
{
    return readRecord<Verse>(o, issues, context);
}
Announcement Announcement::fromJson(const QJsonObject &o, json::Issues *issues, const QString &context)
{
    return readRecord<Announcement>(o, issues, context);
}
CountdownSettings CountdownSettings::fromJson(const QJsonObject &o, json::Issues *issues, const QString &context)
{
    return readRecord<CountdownSettings>(o, issues, context);
}
OfferingSettings OfferingSettings::fromJson(const QJsonObject &o, json::Issues *issues, const QString &context)
{
    return readRecord<OfferingSettings>(o, issues, context);
}
// The starting record holds the sample verse and announcement, so an object without those lists
// yields the samples, not empty lists.
ChurchSettings ChurchSettings::fromJson(const QJsonObject &o, json::Issues *issues, const QString &context)
{
    return readRecord<ChurchSettings>(o, issues, context);
}

// Being noexcept, this ends the program if hashing throws, for instance when memory runs out.
size_t qHash(const ChurchSettings &settings, size_t seed) noexcept { return fields::hash(settings, seed); }

} // namespace tvx
