/*
 * Parses the body without exceptions and checks the names in the given order, stopping at the
 * first one that is absent, null or not a string; members that are not named are ignored.
 */
#include "http/request_fields.h"

#include <nlohmann/json.hpp>

namespace nimbrel::server {

RequestFields readTextFields(std::string_view body, std::initializer_list<std::string_view> names) {
    RequestFields fields;
    const nlohmann::json parsed = nlohmann::json::parse(body, nullptr, false);
    if (parsed.is_discarded() || !parsed.is_object()) {
        fields.refusal = failure("请求内容不是有效的 JSON 对象");
        return fields;
    }
    for (const std::string_view name : names) {
        const auto member = parsed.find(name);
        // A JSON null counts as missing. Values gathered before a refusal stay in the map, so
        // callers check refusal before reading fields through operator[].
        if (member == parsed.end() || member->is_null()) {
            fields.refusal = failure("缺少参数：" + std::string(name));
            return fields;
        }
        if (!member->is_string()) {
            fields.refusal = failure("参数类型错误：" + std::string(name) + " 应为文本");
            return fields;
        }
        fields.values.emplace(name, member->get<std::string>());
    }
    return fields;
}

} // namespace nimbrel::server
