// SPDX-License-Identifier: GPL-3.0-or-later
// Reads known-answer data files: one case per line, "Algorithm | key=value | ...", "#" comments.
#pragma once

#include <cstdint>
#include <map>
#include <string>
#include <vector>

struct VectorCase {
    std::string file;
    int line = 0;
    std::string algorithm;
    std::map<std::string, std::string> fields;

    // The field's value; fails the test (throws) if it is missing.
    const std::string& Get(const std::string& key) const;
    bool Has(const std::string& key) const { return fields.count(key) != 0; }
    std::string Where() const { return file + ":" + std::to_string(line); }
};

// Loads tests/vectors/<name>. Every line must name only keys from `allowed`; an unknown key or a
// malformed line is an error, so a typo cannot silently skip a case.
std::vector<VectorCase> LoadVectors(const std::string& name, const std::vector<std::string>& allowed);

// The known-answer file of an algorithm, from its list name: the letters and digits before any
// parenthesis, in lower case ("Thin Ice" -> thinice.vec, "Haval (256bit, 5 passes)" -> haval.vec),
// so a new algorithm in the registry needs only its file.
std::string VectorFileFor(const std::string& algorithm);

std::vector<uint8_t> FromHex(const std::string& hex);
std::string ToHex(const void* data, size_t size);
inline std::string ToHex(const std::vector<uint8_t>& v) { return ToHex(v.data(), v.size()); }

// The message of a hash case: msg=HEX, or repeat=N:HEX (HEX repeated N times).
std::vector<uint8_t> MessageOf(const VectorCase& c);
