#include "store/mask.h"

namespace tallwick {

namespace {

unsigned char FoldCase(unsigned char c) {
  return (c >= 'a' && c <= 'z') ? static_cast<unsigned char>(c - 'a' + 'A') : c;
}

std::string MaskMessage(std::string_view mask, int position) {
  std::string text = "'";
  text.append(mask);
  text += "' is an invalid mask at (";
  text += std::to_string(position);
  text += ")";
  return text;
}

}  // namespace

EMaskException::EMaskException(std::string_view mask, int position)
    : std::runtime_error(MaskMessage(mask, position)), position_(position) {}

TMask::Element TMask::MakeElement(Kind kind) {
  Element element;
  element.kind = kind;
  return element;
}

TMask::TMask(std::string_view mask) : text_(mask) {
  const size_t n = mask.size();
  bool skip = false;  // one or more `*` wait for the next element
  int skip_elements = 0;
  size_t i = 0;

  // Positions in messages are 1-based; the end of the mask is one past its last byte.
  auto fail = [&](size_t index) { throw EMaskException(mask, static_cast<int>(index) + 1); };
  auto add = [&](Element element, size_t index) {
    if (skip) {
      element.skip = true;
      if (++skip_elements > kMaxSkipElements) fail(index);
    }
    elements_.push_back(element);
    skip = false;
  };

  while (i < n) {
    const unsigned char c = static_cast<unsigned char>(mask[i]);
    if (c == '*') {
      skip = true;
      ++i;
    } else if (c == '?') {
      // `*?` adds nothing: the pending skip stays for the next element.
      if (!(i > 0 && mask[i - 1] == '*')) add(MakeElement(Kind::kAnyChar), i);
      ++i;
    } else if (c == '[') {
      const size_t start = i;
      Element element = MakeElement(Kind::kSet);
      bool negate = false;
      ++i;
      if (i < n && mask[i] == '!') {
        negate = true;
        ++i;
      }
      bool any_member = false;
      bool closed = false;
      while (i < n) {
        const unsigned char m = static_cast<unsigned char>(mask[i]);
        if (m == ']') {
          closed = true;
          break;
        }
        if (m == '-') fail(i);  // a range with nothing before it
        if (i + 1 < n && mask[i + 1] == '-') {
          // A range needs a character after the hyphen, not the closing bracket.
          if (i + 2 >= n) fail(n);
          const unsigned char last = static_cast<unsigned char>(mask[i + 2]);
          if (last == ']') fail(i + 2);
          for (unsigned v = m; v <= last; ++v) element.set.set(FoldCase(static_cast<unsigned char>(v)));
          i += 3;
        } else {
          element.set.set(FoldCase(m));
          i += 1;
        }
        any_member = true;
      }
      if (!closed) fail(n);
      if (!any_member) fail(i);
      if (negate) element.set.flip();
      ++i;  // past `]`
      add(element, start);
    } else {
      Element element = MakeElement(Kind::kLiteral);
      element.literal = FoldCase(c);
      add(element, i);
      ++i;
    }
  }
  add(MakeElement(Kind::kEnd), n);
}

bool TMask::MatchesAt(const Element& element, std::string_view name, size_t pos) {
  if (element.kind == Kind::kEnd) return pos == name.size();
  if (pos >= name.size()) return false;
  const unsigned char c = FoldCase(static_cast<unsigned char>(name[pos]));
  switch (element.kind) {
    case Kind::kLiteral:
      return c == element.literal;
    case Kind::kAnyChar:
      return true;
    case Kind::kSet:
      return element.set.test(c);
    case Kind::kEnd:
      break;
  }
  return false;
}

bool TMask::Matches(std::string_view name) const {
  // Every element but the end consumes exactly one byte, so when the most
  // recent skip element cannot be placed further on, moving an earlier one
  // cannot help either: one remembered point is enough.
  size_t element = 0;
  size_t pos = 0;
  bool remembered = false;
  size_t resume_element = 0;
  size_t resume_pos = 0;

  while (true) {
    const Element& e = elements_[element];
    bool ok;
    if (e.skip) {
      size_t q = pos;
      while (q <= name.size() && !MatchesAt(e, name, q)) ++q;
      ok = q <= name.size();
      if (ok) {
        remembered = true;
        resume_element = element;
        resume_pos = q + 1;
        pos = q;
      }
    } else {
      ok = MatchesAt(e, name, pos);
    }
    if (ok) {
      if (e.kind == Kind::kEnd) return true;
      ++pos;
      ++element;
      continue;
    }
    // A skip element that finds no place at all ends the search.
    if (e.skip || !remembered) return false;
    element = resume_element;
    pos = resume_pos;
    if (pos > name.size()) return false;
  }
}

}  // namespace tallwick
