// Named resources embedded in the executable.
#include "components/resources.h"

#include <map>
#include <string>

namespace {
// A function-local static, so registration from other files' static initialisers is safe.
std::map<std::string, std::string_view, std::less<>>& Table()
{
    static std::map<std::string, std::string_view, std::less<>> table;
    return table;
}
}

bool RegisterResource(std::string_view name, std::string_view data)
{
    Table()[std::string(name)] = data;
    return true;
}

std::optional<std::string_view> FindResource(std::string_view name)
{
    auto it = Table().find(name);
    if (it == Table().end())
        return std::nullopt;
    return it->second;
}
