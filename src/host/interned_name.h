// Names that many entities repeat (layer, linetype, text style, block): each distinct text is held once
// for the whole program and an entity holds a pointer to it, which keeps a big drawing's entities small.
#pragma once

#include <cstddef>
#include <ostream>
#include <string>
#include <string_view>

namespace tovi {

class InternedName {
 public:
  InternedName() : text_(&Empty()) {}
  InternedName(std::string_view text) : text_(&Intern(text)) {}
  InternedName(const std::string& text) : text_(&Intern(text)) {}
  InternedName(const char* text) : text_(&Intern(text)) {}

  const std::string& str() const { return *text_; }
  operator const std::string&() const { return *text_; }
  operator std::string_view() const { return *text_; }

  bool empty() const { return text_->empty(); }
  std::size_t size() const { return text_->size(); }
  const char* c_str() const { return text_->c_str(); }
  const char* data() const { return text_->data(); }
  std::string::const_iterator begin() const { return text_->begin(); }
  std::string::const_iterator end() const { return text_->end(); }
  char operator[](std::size_t i) const { return (*text_)[i]; }

  // Equal texts share one copy, so equal names hold the same pointer.
  friend bool operator==(const InternedName& a, const InternedName& b) { return a.text_ == b.text_; }
  friend bool operator==(const InternedName& a, std::string_view b) { return *a.text_ == b; }
  friend bool operator==(const InternedName& a, const char* b) { return *a.text_ == b; }
  friend bool operator==(const InternedName& a, const std::string& b) { return *a.text_ == b; }
  friend bool operator<(const InternedName& a, const InternedName& b) { return *a.text_ < *b.text_; }
  friend std::string operator+(const InternedName& a, std::string_view b) { return *a.text_ + std::string(b); }
  friend std::string operator+(std::string_view a, const InternedName& b) { return std::string(a) + *b.text_; }
  friend std::ostream& operator<<(std::ostream& out, const InternedName& n) { return out << *n.text_; }

 private:
  // The one copy of `text`; copies are never freed (a program meets few distinct names).
  static const std::string& Intern(std::string_view text);
  static const std::string& Empty() {
    static const std::string& empty = Intern({});
    return empty;
  }
  const std::string* text_;
};

}  // namespace tovi
