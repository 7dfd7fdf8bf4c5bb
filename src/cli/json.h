// --json's output: one object a line, for scripts that cannot parse the
// lines written for people.
#pragma once

#include <string>
#include <string_view>

// `text` as a JSON string. A byte that is not part of well-formed UTF-8 (a
// file name may hold any) is written as \udcNN, its value plus 0xDC00, as
// Python's surrogateescape reads it back into the very byte.
std::string JsonString(std::string_view text);

// An object built field by field, in order.
class TJsonObject {
public:
    TJsonObject& Add(std::string_view name, std::string_view text);
    // Not the bool one, which a literal would otherwise choose.
    TJsonObject& Add(std::string_view name, const char* text) { return Add(name, std::string_view(text)); }
    TJsonObject& Add(std::string_view name, bool value);
    // A value already written as JSON: an object, an array, null.
    TJsonObject& AddJson(std::string_view name, const std::string& json);
    std::string Text() const { return std::string("{").append(fields_).append("}"); }

private:
    std::string fields_;
};
