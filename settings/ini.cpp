/*
 * Reads profile text into line records that point into the document's own copy of the text, finds
 * sections and keys without regard to case, and edits by appending new line text to a second
 * buffer and pointing a record at it. Serialize joins the records again, each with its own end
 * character, so untouched lines come out byte for byte. The profile integer parser sits beside it
 * for the settings reader.
 */
#include "settings/ini.h"

#include <algorithm>
#include <cctype>
#include <limits>

namespace tess {

namespace {

// A carriage return stays in the line it ends (so that every line keeps its own line end when
// the file is written again) and counts as a blank when the line is read.
bool IsBlank(char c) {
  return c == ' ' || c == '\t' || c == '\r';
}

bool EndsInCarriageReturn(std::string_view line) {
  return !line.empty() && line.back() == '\r';
}

bool EqualsNoCase(std::string_view a, std::string_view b) {
  // std::tolower gets each byte as unsigned char, since a negative char would be outside its valid
  // argument range.
  return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
           return std::tolower(static_cast<unsigned char>(x)) ==
                  std::tolower(static_cast<unsigned char>(y));
         });
}

// The section name of a header line such as "[General]", or nothing for other lines.
std::optional<std::string_view> HeaderName(std::string_view line) {
  line = TrimBlanks(line);
  if (line.empty() || line.front() != '[') return std::nullopt;
  line.remove_prefix(1);
  // Without a closing bracket substr takes the rest of the line, so "[General" still names
  // General.
  const auto close = line.find(']');
  return TrimBlanks(line.substr(0, close));
}

// The key of a "key=value" line, or nothing for lines without an equals sign.
std::optional<std::string_view> KeyName(std::string_view line) {
  // The first '=' splits the line, so "a=b=c" has the key a and the value "b=c".
  const auto eq = line.find('=');
  if (eq == std::string_view::npos) return std::nullopt;
  return TrimBlanks(line.substr(0, eq));
}

int HexDigit(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

}  // namespace

// Stripping '\r' too keeps the carriage return stored in a CRLF line out of keys and values.
std::string_view TrimBlanks(std::string_view s) {
  while (!s.empty() && IsBlank(s.front()))
    s.remove_prefix(1);
  while (!s.empty() && IsBlank(s.back()))
    s.remove_suffix(1);
  return s;
}

constexpr std::string_view kByteOrderMark = "\xEF\xBB\xBF";

IniDocument IniDocument::Parse(std::string_view text) {
  IniDocument doc;
  // The mark stays out of read_, so line offsets and the first header begin at the real text.
  if (text.starts_with(kByteOrderMark)) {
    doc.byteOrderMark_ = true;
    text.remove_prefix(kByteOrderMark.size());
  }
  // Line records hold offsets into read_, the document's own copy, so the caller's text need not
  // outlive the document.
  doc.read_ = text;
  size_t start = 0;
  bool first = true;
  // For "a\r\nb", the '\r' at 1 is followed by '\n', so end becomes 2 and the first line is "a\r"
  // ending in '\n', which sets lineEnd_ to "\r\n"; the unterminated "b" then spans 3 to 4 and
  // takes lineEnd_'s last character, so writing gives it a line end.
  while (start < text.size()) {
    auto end = text.find_first_of("\r\n", start);
    // A carriage return before a line feed stays in its line; one alone ends the line.
    if (end != std::string_view::npos && text[end] == '\r' && end + 1 < text.size() &&
        text[end + 1] == '\n') {
      ++end;
    }
    const bool terminated = end != std::string_view::npos;
    if (!terminated) end = text.size();
    const char ending = terminated ? text[end] : doc.lineEnd_.back();
    // New lines follow the file's first line end.
    if (first && terminated) {
      doc.lineEnd_ = ending == '\r'                                          ? "\r"
                     : EndsInCarriageReturn(text.substr(start, end - start)) ? "\r\n"
                                                                             : "\n";
    }
    first = false;
    doc.lines_.push_back(Line{start, end - start, false, ending});
    // Text ending in a line end gives no empty record after it, and empty text gives no lines at
    // all.
    start = end + 1;
  }
  return doc;
}

std::string_view IniDocument::Text(size_t line) const {
  const Line& l = lines_[line];
  // The added flag decides which buffer the offsets belong to.
  return std::string_view(l.added ? added_ : read_).substr(l.begin, l.length);
}

IniDocument::Line IniDocument::Add(std::string_view text, char end) {
  // Records hold positions rather than pointers, so appending stays correct even when added_
  // reallocates.
  const Line line{added_.size(), text.size(), true, end};
  added_.append(text);
  return line;
}

std::optional<IniDocument::Span> IniDocument::FindSection(std::string_view section) const {
  for (size_t i = 0; i < lines_.size(); ++i) {
    const auto name = HeaderName(Text(i));
    if (!name || !EqualsNoCase(*name, section)) continue;
    // The section runs to the next header or to the end; the loop returns at the first header with
    // the name, so later duplicates are never seen.
    size_t end = i + 1;
    while (end < lines_.size() && !HeaderName(Text(end)))
      ++end;
    return Span{i, end};
  }
  return std::nullopt;
}

std::optional<size_t> IniDocument::FindKey(const Span& span, std::string_view key) const {
  // Starts past the header line, and the first matching key wins.
  for (size_t i = span.begin + 1; i < span.end; ++i) {
    const auto name = KeyName(Text(i));
    if (name && EqualsNoCase(*name, key)) return i;
  }
  return std::nullopt;
}

std::optional<std::string> IniDocument::Value(std::string_view section, std::string_view key,
                                              size_t limit) const {
  const auto span = FindSection(section);
  if (!span) return std::nullopt;
  const auto line = FindKey(*span, key);
  if (!line) return std::nullopt;
  const std::string_view text = Text(*line);
  // FindKey matches only lines holding '=', so find cannot yield npos here; limit counts bytes.
  auto value = TrimBlanks(text.substr(text.find('=') + 1));
  return std::string(value.substr(0, limit));
}

void IniDocument::Set(std::string_view section, std::string_view key, std::string_view value) {
  // CRLF documents keep the '\r' inside the line text with '\n' as the end, so a new line gets
  // '\r' appended; lone-CR documents use '\r' itself as the end character.
  const bool crlf = lineEnd_ == "\r\n";
  const char end = lineEnd_.back();
  std::string line;
  line.reserve(key.size() + 2 + value.size());
  line.append(key).append("=").append(value);
  if (crlf) line.push_back('\r');

  const auto span = FindSection(section);
  if (!span) {
    // A missing section is appended after the last line, header first.
    lines_.push_back(Add("[" + std::string(section) + "]" + (crlf ? "\r" : ""), end));
    lines_.push_back(Add(line, end));
    return;
  }
  if (const auto existing = FindKey(*span, key)) {
    // The replaced line keeps its own line end.
    const Line& old = lines_[*existing];
    // A lone-CR line has '\r' as its end and never counts as CRLF.
    const bool oldCrlf = old.end == '\n' && EndsInCarriageReturn(Text(*existing));
    if (crlf && !oldCrlf) line.pop_back();
    if (!crlf && oldCrlf) line.push_back('\r');
    lines_[*existing] = Add(line, old.end);
    return;
  }
  // After the section's last non-empty line, so that a blank separator before the next section
  // stays where it was.
  size_t insertAt = span->end;
  while (insertAt > span->begin + 1 && TrimBlanks(Text(insertAt - 1)).empty())
    --insertAt;
  lines_.insert(lines_.begin() + static_cast<std::ptrdiff_t>(insertAt), Add(line, end));
}

std::string IniDocument::Serialize() const {
  std::string out;
  // One extra byte per line for its end character.
  size_t total = byteOrderMark_ ? kByteOrderMark.size() : 0;
  for (const Line& line : lines_)
    total += line.length + 1;
  out.reserve(total);
  if (byteOrderMark_) out.append(kByteOrderMark);
  for (size_t i = 0; i < lines_.size(); ++i)
    out.append(Text(i)).push_back(lines_[i].end);
  return out;
}

std::optional<int32_t> ParseProfileInteger(std::string_view text) {
  bool negative = false;
  if (!text.empty() && (text.front() == '-' || text.front() == '+')) {
    negative = text.front() == '-';
    text.remove_prefix(1);
  }
  // The sign comes before any prefix: "-0x10" gives -16, while "0x-10" fails at the '-'.
  int base = 10;
  if (text.starts_with("0x") || text.starts_with("0X")) {
    base = 16;
    text.remove_prefix(2);
  } else if (text.starts_with("$") || text.starts_with("x") || text.starts_with("X")) {
    base = 16;
    text.remove_prefix(1);
  }
  if (text.empty()) return std::nullopt;

  // The magnitude may reach 2^31 so that "-2147483648" parses; the check after each digit keeps
  // the product far from int64 overflow, and the positive 2147483648 is refused once the sign is
  // applied.
  constexpr int64_t kLimit = int64_t{std::numeric_limits<int32_t>::max()} + 1;
  int64_t magnitude = 0;
  for (char c : text) {
    const int digit = base == 16 ? HexDigit(c) : (c >= '0' && c <= '9' ? c - '0' : -1);
    // Blanks count as bad digits, so callers trim first.
    if (digit < 0) return std::nullopt;
    magnitude = magnitude * base + digit;
    if (magnitude > kLimit) return std::nullopt;
  }
  const int64_t value = negative ? -magnitude : magnitude;
  if (value > std::numeric_limits<int32_t>::max()) return std::nullopt;
  return static_cast<int32_t>(value);
}

}  // namespace tess
