/*
 * Writes the lower-third, crawl, logo and clock settings as JSON and reads them back into a
 * default-built state. Both directions spell out the same keys, so a key renamed on one side must
 * be renamed on the other.
 */
#include "graphics/renderer/GraphicsState.h"

#include <cmath>

namespace tvx {

QJsonObject fadeToJson(const Fade &fade)
{
    return {{"from", fade.from}, {"to", fade.to}, {"start", fade.start}, {"duration", fade.duration}};
}

bool readFade(json::Reader &reader, const QString &key, Fade &out)
{
    // A missing key leaves the fade as it was and is not reported as a fault.
    if (!reader.has(key))
        return false;
    const QJsonValue v = reader.object().value(key);
    if (v.isDouble()) {
        const double held = v.toDouble();
        if (!std::isfinite(held))
            return reader.fail(key, QStringLiteral("número não finito"));
        // Equal ends make a fade that holds still: 1 becomes from 1 to 1, with start and duration
        // 0.
        out = Fade{held, held, 0, 0};
        return true;
    }
    if (!v.isObject())
        return reader.fail(key, QStringLiteral("não é um objeto"));
    Fade fade;
    // The nested reader has no issue list, so faults inside the object do not reach the caller's.
    // Its fields go into a local fade that starts from the defaults, not from the old value of
    // `out`.
    json::Reader r(v.toObject(), key, nullptr);
    r.read("from", fade.from);
    r.read("to", fade.to);
    r.read("start", fade.start);
    r.read("duration", fade.duration);
    out = fade;
    return true;
}

QJsonObject GraphicsState::toJson() const
{
    QJsonObject o;
    o["global"] = global.toJson();
    o["lower"] = fadeToJson(lower);
    o["lowerTitle"] = lowerTitle;
    o["lowerSubtitle"] = lowerSubtitle;
    o["lowerStyle"] = lowerStyle.toJson();
    o["crawl"] = fadeToJson(crawl);
    o["crawlText"] = crawlText;
    o["crawlSpeed"] = crawlSpeed;
    o["crawlStart"] = crawlStart;
    o["logo"] = fadeToJson(logo);
    // Written only when set, so no path and an empty path stay different.
    if (logoPath)
        o["logoPath"] = *logoPath;
    o["clock"] = fadeToJson(clock);
    o["clockSeconds"] = clockSeconds;
    o["premultipliedOutput"] = premultipliedOutput;
    return o;
}

GraphicsState GraphicsState::fromJson(const QJsonObject &object, json::Issues *issues, const QString &context)
{
    GraphicsState s;
    json::Reader r(object, context, issues);
    r.readObject("global", s.global);
    readFade(r, "lower", s.lower);
    r.read("lowerTitle", s.lowerTitle);
    r.read("lowerSubtitle", s.lowerSubtitle);
    r.readObject("lowerStyle", s.lowerStyle);
    readFade(r, "crawl", s.crawl);
    r.read("crawlText", s.crawlText);
    r.read("crawlSpeed", s.crawlSpeed);
    r.read("crawlStart", s.crawlStart);
    readFade(r, "logo", s.logo);
    r.read("logoPath", s.logoPath);
    readFade(r, "clock", s.clock);
    r.read("clockSeconds", s.clockSeconds);
    r.read("premultipliedOutput", s.premultipliedOutput);
    return s;
}

} // namespace tvx
