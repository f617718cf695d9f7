#pragma once

#include "core/envelope.h"

#include <initializer_list>
#include <map>
#include <optional>
#include <string>
#include <string_view>

namespace nimbrel::server {

// The text members a request body must carry, or the refusal to send when it does not.
struct RequestFields {
    std::map<std::string, std::string, std::less<>> values;
    std::optional<Outcome> refusal;

    [[nodiscard]] const std::string& operator[](std::string_view name) const {
        return values.find(name)->second;
    }
};

// The body must be a JSON object holding every named member as a JSON string.
[[nodiscard]] RequestFields readTextFields(std::string_view body,
                                           std::initializer_list<std::string_view> names);

} // namespace nimbrel::server
