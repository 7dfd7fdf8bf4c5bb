#include "cli/json.h"

#include <cstdint>
#include <cstdio>
#include <span>

#include "job/plausibility.h"

namespace {

std::string Escaped(unsigned value)
{
    char text[8];
    std::snprintf(text, sizeof text, "\\u%04x", value);
    return text;
}

} // namespace

std::string JsonString(std::string_view text)
{
    const std::span bytes(reinterpret_cast<const std::uint8_t*>(text.data()), text.size());
    std::string json = "\"";
    for (std::size_t p = 0; p < bytes.size();) {
        const std::uint8_t b = bytes[p];
        const std::size_t n = b < 0x80 ? 1 : Utf8Length(bytes, p, false);
        if (n == 0)
            json += Escaped(0xDC00 + b);
        else if (b == '"' || b == '\\')
            json += {'\\', static_cast<char>(b)};
        else if (b < 0x20)
            json += Escaped(b);
        else
            json.append(text.substr(p, n));
        p += n == 0 ? 1 : n;
    }
    return json + "\"";
}

TJsonObject& TJsonObject::Add(std::string_view name, std::string_view text) { return AddJson(name, JsonString(text)); }

TJsonObject& TJsonObject::Add(std::string_view name, bool value) { return AddJson(name, value ? "true" : "false"); }

TJsonObject& TJsonObject::AddJson(std::string_view name, const std::string& json)
{
    if (!fields_.empty())
        fields_ += ',';
    fields_.append(JsonString(name)).append(":").append(json);
    return *this;
}
