// A DXF file's objects by handle, each with its groups as text, read with the plain tokenizer (not the
// drawing loader), for checking that a save kept what it was given.
#pragma once

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "host/dxf_source.h"
#include "host/dxf_tokenizer.h"

namespace tovi::testing_support {

using GroupTexts = std::vector<std::pair<int, std::string>>;

struct DxfObjects {
  std::map<std::string, GroupTexts> byHandle;  // every record with a handle (group 5, or 105 for DIMSTYLE)
  std::map<std::string, GroupTexts> header;    // "$ACADVER" -> its value groups
  std::map<std::string, std::string> typeOf;   // handle -> record type
  std::vector<std::string> duplicates;          // handles met twice
};

inline std::string ReadFileBytes(const std::filesystem::path& p) {
  std::ifstream in(p, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

inline DxfObjects ReadObjects(const std::string& text) {
  DxfObjects out;
  const DxfTokens tokens = TokenizeDxf(text);
  EXPECT_TRUE(tokens.ok()) << tokens.error << " line " << tokens.errorLine;
  std::string section, variable;
  GroupTexts record;
  auto flush = [&] {
    if (record.empty()) return;
    for (const auto& [code, value] : record)
      if (code == 5 || code == 105) {
        const std::string key = FormatHandle(ParseHandle(value).value_or(0));
        if (out.byHandle.contains(key)) out.duplicates.push_back(key);
        out.byHandle[key] = record;
        out.typeOf[key] = record.front().second;
        break;
      }
    record.clear();
  };
  for (std::size_t i = 0; i < tokens.groups.size(); ++i) {
    const DxfGroup& g = tokens.groups[i];
    if (g.code == 2 && i > 0 && tokens.groups[i - 1].code == 0 && tokens.groups[i - 1].value == "SECTION")
      section = std::string(g.value);
    if (section == "HEADER") {
      if (g.code == 9) variable = std::string(g.value);
      else if (g.code != 0 && !variable.empty()) out.header[variable].emplace_back(g.code, std::string(g.value));
      continue;
    }
    if (g.code == 0) flush();
    record.emplace_back(g.code, std::string(g.value));
  }
  flush();
  return out;
}

// Every object of `before` is in `after` with the same groups (a TABLE's entry count may change when
// `tablesGrow`); returns the handles `after` adds.
inline std::vector<std::string> ExpectKept(const DxfObjects& before, const DxfObjects& after, bool tablesGrow = false) {
  for (const auto& [name, groups] : before.header) {
    if (name == "$HANDSEED") continue;
    EXPECT_EQ(after.header.count(name), 1u) << "header variable lost: " << name;
    if (after.header.count(name)) {
      EXPECT_EQ(after.header.at(name), groups) << name;
    }
  }
  int lost = 0, changed = 0;
  for (const auto& [handle, groups] : before.byHandle) {
    const auto it = after.byHandle.find(handle);
    if (it == after.byHandle.end()) {
      if (++lost <= 10) ADD_FAILURE() << "lost: " << before.typeOf.at(handle) << " " << handle;
      continue;
    }
    auto withoutCount = [](GroupTexts g) {
      std::erase_if(g, [](const auto& group) { return group.first == 70; });
      return g;
    };
    if (tablesGrow && before.typeOf.at(handle) == "TABLE" && withoutCount(it->second) == withoutCount(groups)) continue;
    if (it->second != groups && ++changed <= 10) {
      std::ostringstream diff;
      for (std::size_t k = 0; k < std::max(groups.size(), it->second.size()); ++k) {
        const std::string a = k < groups.size() ? std::to_string(groups[k].first) + "=" + groups[k].second : "-";
        const std::string b = k < it->second.size() ? std::to_string(it->second[k].first) + "=" + it->second[k].second : "-";
        if (a != b) diff << "  " << a << " | " << b << "\n";
      }
      ADD_FAILURE() << "changed: " << before.typeOf.at(handle) << " " << handle << "\n" << diff.str();
    }
  }
  EXPECT_EQ(lost, 0);
  EXPECT_EQ(changed, 0);
  EXPECT_TRUE(after.duplicates.empty()) << after.duplicates.front();
  std::vector<std::string> added;
  for (const auto& [handle, groups] : after.byHandle)
    if (!before.byHandle.contains(handle)) added.push_back(handle);
  return added;
}

inline bool HaveEzdxf() { return std::system("/usr/bin/python3 -c 'import ezdxf' >/dev/null 2>&1") == 0; }

// The independent reader's view of a file: audit errors and fixes, and the entity kinds of each layout.
// Read through a pipe: a report file beside a fixture would be written into the source tree, and shared
// by two runs of the suite at once.
inline std::string EzdxfSummary(const std::filesystem::path& file) {
  const std::string command = "/usr/bin/python3 " + std::string(TOVI_FIXTURES) + "/host/dxf_summary.py '" +
                              file.string() + "' 2>&1";
  std::string text;
  FILE* pipe = ::popen(command.c_str(), "r");
  EXPECT_NE(pipe, nullptr) << command;
  if (pipe == nullptr) return text;
  char buffer[4096];
  for (std::size_t got; (got = std::fread(buffer, 1, sizeof buffer, pipe)) > 0;) text.append(buffer, got);
  const int status = ::pclose(pipe);
  EXPECT_EQ(status, 0) << text;
  return text;
}

// The summary's lines, less those starting with one of `prefixes` (what a scenario changes on purpose).
inline std::string SummaryWithout(const std::string& summary, std::initializer_list<const char*> prefixes) {
  std::istringstream in(summary);
  std::string line, out;
  while (std::getline(in, line)) {
    bool skip = false;
    for (const char* p : prefixes) skip = skip || line.starts_with(p);
    if (!skip) out += line + "\n";
  }
  return out;
}

}  // namespace tovi::testing_support
