/*
 * Splits effect source into tokens for the parser: Scan skips white space and comments, then
 * returns one identifier, number, string or single punctuation character, each with the line it
 * starts on. RawBlock instead takes an asm body verbatim up to its closing brace, counting lines
 * as it goes. Every error is thrown as a ParseFailure that carries a line number. Describe words a
 * token for error messages, and Equals compares names without regard to ASCII case.
 */
#include "platform/effect/EffectLexer.h"

#include <cctype>
#include <cmath>
#include <cstdio>
#include <cstdlib>

namespace effect {

bool Equals(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i)
    if (std::tolower(static_cast<unsigned char>(a[i])) !=
        std::tolower(static_cast<unsigned char>(b[i])))
      return false;
  return true;
}

std::string Describe(const Token& t) {
  switch (t.type) {
    case TokenType::End: return "the end of the source";
    case TokenType::String: return "a string";
    default: return "'" + t.text + "'";
  }
}

std::string Lexer::RawBlock(int* startLine) {
  *startLine = m_Line;
  const size_t begin = m_Pos;
  // The first '}' outside a comment ends the body, so braces inside the body do not nest.
  while (m_Pos < m_Size) {
    const char c = m_Text[m_Pos];
    if (c == '}') {
      std::string body(m_Text + begin, m_Pos - begin);
      ++m_Pos;
      return body;
    }
    if (c == '\n') ++m_Line;
    // Shader comments may hold braces; skip them whole.
    if (c == ';' || (c == '/' && m_Pos + 1 < m_Size && m_Text[m_Pos + 1] == '/')) {
      while (m_Pos < m_Size && m_Text[m_Pos] != '\n') ++m_Pos;
      continue;
    }
    if (c == '/' && m_Pos + 1 < m_Size && m_Text[m_Pos + 1] == '*') {
      m_Pos += 2;
      while (m_Pos + 1 < m_Size && !(m_Text[m_Pos] == '*' && m_Text[m_Pos + 1] == '/')) {
        if (m_Text[m_Pos] == '\n') ++m_Line;
        ++m_Pos;
      }
      // An unclosed block comment leaves the position at or past the end, so the loop stops and
      // the missing brace is reported instead.
      m_Pos += 2;
      continue;
    }
    ++m_Pos;
  }
  throw ParseFailure{*startLine, "asm block is not closed with '}'"};
}

void Lexer::SkipSpaceAndComments() {
  while (m_Pos < m_Size) {
    const char c = m_Text[m_Pos];
    if (c == '\n') {
      ++m_Line;
      ++m_Pos;
    } else if (c == ' ' || c == '\t' || c == '\r' || c == '\f' || c == '\v') {
      ++m_Pos;
    } else if (c == '/' && m_Pos + 1 < m_Size && m_Text[m_Pos + 1] == '/') {
      while (m_Pos < m_Size && m_Text[m_Pos] != '\n') ++m_Pos;
    } else if (c == '/' && m_Pos + 1 < m_Size && m_Text[m_Pos + 1] == '*') {
      const int start = m_Line;
      m_Pos += 2;
      while (true) {
        // An unclosed comment is reported at the line where it started, not where the source
        // ended.
        if (m_Pos + 1 >= m_Size) throw ParseFailure{start, "comment is not closed with '*/'"};
        if (m_Text[m_Pos] == '*' && m_Text[m_Pos + 1] == '/') break;
        if (m_Text[m_Pos] == '\n') ++m_Line;
        ++m_Pos;
      }
      m_Pos += 2;
    } else {
      break;
    }
  }
}

Token Lexer::Scan() {
  SkipSpaceAndComments();
  Token t;
  t.line = m_Line;
  // At the end of the source, the token keeps its default type.
  if (m_Pos >= m_Size) return t;
  const char c = m_Text[m_Pos];
  const size_t begin = m_Pos;
  if (std::isalpha(static_cast<unsigned char>(c)) || c == '_') {
    while (m_Pos < m_Size && (std::isalnum(static_cast<unsigned char>(m_Text[m_Pos])) ||
                              m_Text[m_Pos] == '_'))
      ++m_Pos;
    t.type = TokenType::Ident;
    t.text.assign(m_Text + begin, m_Pos - begin);
    return t;
  }
  // A '.' starts a number only when a digit follows: ".5" is a number, while a lone '.' is an
  // unexpected character.
  if (std::isdigit(static_cast<unsigned char>(c)) ||
      (c == '.' && m_Pos + 1 < m_Size && std::isdigit(static_cast<unsigned char>(m_Text[m_Pos + 1])))) {
    return ScanNumber(t);
  }
  if (c == '"') {
    ++m_Pos;
    while (m_Pos < m_Size && m_Text[m_Pos] != '"' && m_Text[m_Pos] != '\n') ++m_Pos;
    if (m_Pos >= m_Size || m_Text[m_Pos] != '"') throw ParseFailure{m_Line, "string is not closed"};
    t.type = TokenType::String;
    t.text.assign(m_Text + begin + 1, m_Pos - begin - 1);
    ++m_Pos;
    return t;
  }
  // '-' is a token of its own, so a negative value reaches the parser as '-' followed by a number;
  // only an exponent's sign is part of the number.
  if (std::string_view("{}()[]<>=;,:|-").find(c) != std::string_view::npos) {
    ++m_Pos;
    t.type = TokenType::Punct;
    t.text.assign(1, c);
    return t;
  }
  if (c == '#') throw ParseFailure{m_Line, "preprocessor directives are outside the effect subset"};
  char shown[8];
  if (std::isprint(static_cast<unsigned char>(c)))
    snprintf(shown, sizeof shown, "'%c'", c);
  else
    snprintf(shown, sizeof shown, "0x%02X", unsigned(static_cast<unsigned char>(c)));
  throw ParseFailure{m_Line, std::string("unexpected character ") + shown};
}

Token Lexer::ScanNumber(Token& t) {
  const size_t begin = m_Pos;
  t.type = TokenType::Number;
  if (m_Text[m_Pos] == '0' && m_Pos + 1 < m_Size && (m_Text[m_Pos + 1] == 'x' || m_Text[m_Pos + 1] == 'X')) {
    m_Pos += 2;
    const size_t digits = m_Pos;
    while (m_Pos < m_Size && std::isxdigit(static_cast<unsigned char>(m_Text[m_Pos]))) ++m_Pos;
    // At most 8 hex digits, so the value always fits the 32 bits that strtoul returns here. "0x"
    // with no digits is an error too.
    if (m_Pos == digits || m_Pos - digits > 8) throw ParseFailure{m_Line, "bad hexadecimal number"};
    t.text.assign(m_Text + begin, m_Pos - begin);
    t.number = double(std::strtoul(t.text.c_str() + 2, nullptr, 16));
    t.integral = true;
    return t;
  }
  bool fraction = false;
  while (m_Pos < m_Size && std::isdigit(static_cast<unsigned char>(m_Text[m_Pos]))) ++m_Pos;
  if (m_Pos < m_Size && m_Text[m_Pos] == '.') {
    fraction = true;
    ++m_Pos;
    while (m_Pos < m_Size && std::isdigit(static_cast<unsigned char>(m_Text[m_Pos]))) ++m_Pos;
  }
  // The exponent is taken only if digits follow: "2e" scans as the number 2, followed by the
  // identifier "e".
  if (m_Pos < m_Size && (m_Text[m_Pos] == 'e' || m_Text[m_Pos] == 'E')) {
    size_t p = m_Pos + 1;
    if (p < m_Size && (m_Text[p] == '+' || m_Text[p] == '-')) ++p;
    if (p < m_Size && std::isdigit(static_cast<unsigned char>(m_Text[p]))) {
      fraction = true;
      m_Pos = p;
      while (m_Pos < m_Size && std::isdigit(static_cast<unsigned char>(m_Text[m_Pos]))) ++m_Pos;
    }
  }
  t.text.assign(m_Text + begin, m_Pos - begin);
  t.number = std::strtod(t.text.c_str(), nullptr);
  // A suffix is skipped after the value has been converted and marks the number as non-integral:
  // "3f" gives 3 with integral false.
  if (m_Pos < m_Size && (m_Text[m_Pos] == 'f' || m_Text[m_Pos] == 'F' || m_Text[m_Pos] == 'h' ||
                         m_Text[m_Pos] == 'H')) {
    fraction = true;
    ++m_Pos;
  }
  // An overflowing literal such as 1e999 converts to infinity and is rejected here.
  if (!std::isfinite(t.number)) throw ParseFailure{m_Line, "number out of range"};
  t.integral = !fraction;
  return t;
}

}  // namespace effect
