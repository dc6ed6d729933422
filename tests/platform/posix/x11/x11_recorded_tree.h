// A window tree recorded from a real X display (scripts/record-window-tree.py
// writes them, into tests/platform/posix/x11/trees): read from its text, and set up in a
// scripted server that then answers as the recorded display did.
#pragma once

#include <cstddef>
#include <cstdint>
#include <exception>
#include <istream>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "tests/platform/posix/x11/x11_scripted_server.h"

namespace x11_recorded {

struct WindowLine {
  std::uint32_t id = 0;
  std::uint32_t parent = 0;
  unsigned mapState = 0;
  bool overrideRedirect = false;
};

struct PropertyLine {
  std::uint32_t window = 0;
  std::string name;
  std::string type;
  int format = 8;
  // Format 8: the bytes. Format 32: the items, numbers or (type ATOM) atom
  // names.
  std::string bytes;
  std::vector<std::string> items;
};

// What the search should find on the recorded display.
struct Expectation {
  std::string title;  // UTF-8
  std::uint32_t client = 0;
  bool iconic = false;
  std::uint32_t popup = 0;  // 0: none
};

struct Tree {
  std::uint32_t root = 0;
  std::vector<WindowLine> windows;  // a parent before its children, siblings bottom first
  std::vector<PropertyLine> properties;
  std::vector<Expectation> expected;
  std::vector<std::string> absent;  // titles that only withdrawn windows bear
};

namespace detail {

inline bool Number(const std::string& text, std::uint32_t* value) {
  if (text.empty()) return false;
  std::size_t used = 0;
  try {
    const unsigned long long read = std::stoull(text, &used, 0);
    if (read > 0xFFFFFFFFULL) return false;
    *value = static_cast<std::uint32_t>(read);
  } catch (const std::exception&) {
    return false;
  }
  return used == text.size();
}

inline bool HexBytes(const std::string& text, std::string* bytes) {
  bytes->clear();
  if (text == "-") return true;
  if (text.size() % 2 != 0) return false;
  for (std::size_t i = 0; i < text.size(); i += 2) {
    std::uint32_t byte = 0;
    if (!Number("0x" + text.substr(i, 2), &byte)) return false;
    bytes->push_back(static_cast<char>(byte));
  }
  return true;
}

inline bool ReadLine(const std::vector<std::string>& f, Tree* tree) {
  const std::string& kind = f[0];
  std::uint32_t a = 0;
  std::uint32_t b = 0;
  std::uint32_t c = 0;
  std::uint32_t d = 0;
  if (kind == "root") {
    return f.size() == 2 && Number(f[1], &tree->root);
  }
  if (kind == "window") {
    if (f.size() != 5 || !Number(f[1], &a) || !Number(f[2], &b) || !Number(f[3], &c) ||
        !Number(f[4], &d) || c > 2 || d > 1) {
      return false;
    }
    tree->windows.push_back({a, b, c, d == 1});
    return true;
  }
  if (kind == "property") {
    PropertyLine property;
    if (f.size() < 6 || !Number(f[1], &property.window) || !Number(f[4], &a)) return false;
    property.name = f[2];
    property.type = f[3];
    property.format = static_cast<int>(a);
    if (property.format == 8) {
      if (f.size() != 6 || !HexBytes(f[5], &property.bytes)) return false;
    } else if (property.format == 32) {
      if (f.size() > 6 || f[5] != "-") property.items.assign(f.begin() + 5, f.end());
      for (const std::string& item : property.items) {
        if (property.type != "ATOM" && !Number(item, &b)) return false;
      }
    } else {
      return false;
    }
    tree->properties.push_back(std::move(property));
    return true;
  }
  if (kind == "expect") {
    Expectation expectation;
    if (f.size() != 5 || !HexBytes(f[1], &expectation.title) || !Number(f[2], &a) ||
        !Number(f[3], &b) || b > 1 || !Number(f[4], &c)) {
      return false;
    }
    expectation.client = a;
    expectation.iconic = b == 1;
    expectation.popup = c;
    tree->expected.push_back(std::move(expectation));
    return true;
  }
  if (kind == "absent") {
    std::string title;
    if (f.size() != 2 || !HexBytes(f[1], &title)) return false;
    tree->absent.push_back(std::move(title));
    return true;
  }
  return false;
}

}  // namespace detail

// Reads a recorded tree; false, with the line it could not read in `error`,
// where a line is not of the format.
inline bool ReadTree(std::istream& in, Tree* tree, std::string* error) {
  std::string line;
  for (int number = 1; std::getline(in, line); ++number) {
    const std::string text = line.substr(0, line.find('#'));
    std::istringstream words(text);
    std::vector<std::string> fields;
    for (std::string word; words >> word;) fields.push_back(word);
    if (fields.empty()) continue;
    if (!detail::ReadLine(fields, tree)) {
      *error = "line " + std::to_string(number) + ": " + line;
      return false;
    }
  }
  if (tree->root == 0) {
    *error = "no root line";
    return false;
  }
  return true;
}

// Sets up `server` (made with the tree's root) as the recorded display.
inline void Load(const Tree& tree, x11_fake::ScriptedServer& server) {
  for (const WindowLine& line : tree.windows) {
    x11_fake::Window& window = server.AddWindow(line.id, line.parent);
    window.mapped = line.mapState != x11_fake::ScriptedServer::kUnmapped;
    window.overrideRedirect = line.overrideRedirect;
  }
  for (const PropertyLine& line : tree.properties) {
    std::string bytes = line.bytes;
    if (line.format == 32) {
      std::vector<std::uint32_t> items;
      for (const std::string& item : line.items) {
        std::uint32_t value = 0;
        if (line.type == "ATOM") {
          value = server.Atom(item);
        } else {
          detail::Number(item, &value);  // read as a number already
        }
        items.push_back(value);
      }
      bytes = x11_fake::Items32(items);
    }
    server.SetProperty(line.window, line.name, line.type, bytes, line.format);
  }
}

}  // namespace x11_recorded
