// The tables the window tests of every platform read (tests/data): the designed layout, the
// comment a hit leaves, the answer hidden at a fixed instant.
#pragma once

#include <climits>
#include <cstdlib>
#include <fstream>
#include <optional>
#include <sstream>
#include <stdexcept>
#include <string>
#include <vector>

namespace shared {

// The tab-separated rows of a file in tests/data, without its comment lines.
inline std::vector<std::vector<std::string>> Rows(const std::string& name)
{
    std::ifstream file(std::string(QUILLARK_TEST_DATA) + "/" + name);
    if (!file)
        throw std::runtime_error("cannot read tests/data/" + name);
    std::vector<std::vector<std::string>> rows;
    for (std::string line; std::getline(file, line);) {
        if (line.empty() || line[0] == '#')
            continue;
        std::vector<std::string> fields;
        std::istringstream cells(line);
        for (std::string cell; std::getline(cells, cell, '\t');)
            fields.push_back(cell);
        rows.push_back(fields);
    }
    return rows;
}

// A control's designed place; width and height are nothing where the font decides.
struct Place {
    std::string name;
    int left = 0, top = 0;
    std::optional<int> width, height;
};

inline std::vector<Place> GameLayout()
{
    std::vector<Place> places;
    for (const auto& row : Rows("game_layout.tsv")) {
        auto size = [](const std::string& v) {
            return v == "-" ? std::nullopt : std::optional<int>(std::atoi(v.c_str()));
        };
        places.push_back({ row.at(0), std::atoi(row.at(1).c_str()), std::atoi(row.at(2).c_str()),
            size(row.at(3)), size(row.at(4)) });
    }
    return places;
}

inline Place GamePlace(const std::string& name)
{
    for (const Place& place : GameLayout())
        if (place.name == name)
            return place;
    throw std::runtime_error("no place for " + name + " in tests/data/game_layout.tsv");
}

// Nothing for counts of 0 or less: those leave the comment that was there.
inline std::optional<std::string> CommentForHit(int tries)
{
    static const auto rows = Rows("verdicts.tsv");
    for (const auto& row : rows)
        if (tries >= std::atoi(row.at(0).c_str()) && tries <= std::atoi(row.at(1).c_str()))
            return row.at(2);
    return std::nullopt;
}

struct ClockRow {
    long long instant;
    std::string zone, localTime;
    int answer;
};

inline std::vector<ClockRow> ClockRows()
{
    std::vector<ClockRow> rows;
    for (const auto& row : Rows("clock.tsv"))
        rows.push_back(
            { std::atoll(row.at(0).c_str()), row.at(1), row.at(2), std::atoi(row.at(3).c_str()) });
    return rows;
}

} // namespace shared
