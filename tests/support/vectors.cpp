// SPDX-License-Identifier: GPL-3.0-or-later
#include "tests/support/vectors.h"

#include "platform/Hex.h"

#include <algorithm>
#include <cctype>
#include <fstream>
#include <stdexcept>

namespace {

// Text made only of blanks gives an empty string. The carriage return is trimmed too, so files
// with CRLF line ends read the same.
std::string Trim(const std::string& s) {
    size_t b = s.find_first_not_of(" \t\r");
    if (b == std::string::npos)
        return {};
    size_t e = s.find_last_not_of(" \t\r");
    return s.substr(b, e - b + 1);
}

}  // namespace

const std::string& VectorCase::Get(const std::string& key) const {
    auto it = fields.find(key);
    if (it == fields.end())
        throw std::runtime_error(Where() + ": missing field '" + key + "'");
    return it->second;
}

std::vector<VectorCase> LoadVectors(const std::string& name, const std::vector<std::string>& allowed) {
    const std::string path = std::string(LOCKVANE_VECTOR_DIR) + "/" + name;
    std::ifstream in(path);
    if (!in)
        throw std::runtime_error("cannot open vector file " + path);
    std::vector<VectorCase> cases;
    std::string line;
    int number = 0;
    while (std::getline(in, line)) {
        // Counted before blank and comment lines are skipped, so c.line is the line's real
        // position in the file.
        ++number;
        std::string t = Trim(line);
        if (t.empty() || t[0] == '#')
            continue;
        VectorCase c;
        c.file = name;
        c.line = number;
        size_t pos = 0;
        bool first = true;
        while (pos <= t.size()) {
            // Only a bar with a space on each side separates fields. In "A | k=1" it is found at
            // 1, the part is "A", and pos moves on to 1 + 3 = 4, where "k=1" starts.
            size_t bar = t.find(" | ", pos);
            std::string part = Trim(t.substr(pos, bar == std::string::npos ? std::string::npos : bar - pos));
            if (first) {
                c.algorithm = part;
                first = false;
            } else {
                // The first '=' splits the field, so the value may contain more of them.
                size_t eq = part.find('=');
                if (eq == std::string::npos)
                    throw std::runtime_error(c.Where() + ": field without '=': " + part);
                std::string key = part.substr(0, eq);
                if (std::find(allowed.begin(), allowed.end(), key) == allowed.end())
                    throw std::runtime_error(c.Where() + ": unknown field '" + key + "'");
                if (!c.fields.emplace(key, part.substr(eq + 1)).second)
                    throw std::runtime_error(c.Where() + ": repeated field '" + key + "'");
            }
            if (bar == std::string::npos)
                break;
            pos = bar + 3;
        }
        cases.push_back(std::move(c));
    }
    // Without this, a test that loops over the cases would pass without checking anything.
    if (cases.empty())
        throw std::runtime_error("no cases in " + path);
    return cases;
}

// Drops everything from the first '(' and keeps only letters and digits, in lower case: "Ab-12
// (x)" gives "ab12.vec". With no '(' the whole name is used.
std::string VectorFileFor(const std::string& algorithm) {
    std::string name;
    for (char ch : algorithm.substr(0, algorithm.find('(')))
        if (std::isalnum(static_cast<unsigned char>(ch)))
            name += static_cast<char>(std::tolower(static_cast<unsigned char>(ch)));
    return name + ".vec";
}

std::vector<uint8_t> FromHex(const std::string& hex) {
    std::optional<std::vector<uint8_t>> bytes = ParseHex(hex);
    if (!bytes)
        throw std::runtime_error("not an even number of hex digits: " + hex);
    return std::move(*bytes);
}

std::string ToHex(const void* data, size_t size) { return HexText(data, size, true); }

// A msg field wins over repeat, and with neither of them Get throws. The repeat form is a decimal
// count, a colon and a unit in hex: "3:6162" gives the six bytes 61 62 61 62 61 62.
std::vector<uint8_t> MessageOf(const VectorCase& c) {
    if (c.Has("msg"))
        return FromHex(c.Get("msg"));
    const std::string& r = c.Get("repeat");
    size_t colon = r.find(':');
    if (colon == std::string::npos)
        throw std::runtime_error(c.Where() + ": bad repeat field");
    const size_t count = std::stoull(r.substr(0, colon));
    const std::vector<uint8_t> unit = FromHex(r.substr(colon + 1));
    std::vector<uint8_t> out;
    out.reserve(count * unit.size());
    for (size_t i = 0; i < count; ++i)
        out.insert(out.end(), unit.begin(), unit.end());
    return out;
}
