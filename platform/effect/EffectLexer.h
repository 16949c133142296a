// Turns effect source text into tokens for the effect parser, counting lines as it goes
// so that every failure names the line it was found on. It knows nothing of what the
// tokens mean: the parser sits above it and owns the grammar and the description.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace effect {

// Thrown by the lexer and the parser; ParseEffect turns it into "line N: reason".
struct ParseFailure {
  int line;
  std::string message;
};

// Effect files compare keywords and state names without regard to case.
bool Equals(std::string_view a, std::string_view b);

enum class TokenType { End, Ident, Number, String, Punct };

struct Token {
  TokenType type = TokenType::End;
  std::string text;
  double number = 0;
  bool integral = false;
  int line = 1;
};

// How a token is named in a failure message.
std::string Describe(const Token& t);

class Lexer {
 public:
  Lexer(const char* text, size_t size) : m_Text(text), m_Size(size) {}

  const Token& Peek() {
    if (!m_Peeked) {
      m_Token = Scan();
      m_Peeked = true;
    }
    return m_Token;
  }

  Token Next() {
    Peek();
    m_Peeked = false;
    return m_Token;
  }

  int line() const { return m_Line; }

  // The raw text after an opening brace up to its closing brace (asm blocks). Only valid
  // right after the brace was taken with Next().
  std::string RawBlock(int* startLine);

 private:
  void SkipSpaceAndComments();
  Token Scan();
  Token ScanNumber(Token& t);

  const char* m_Text;
  size_t m_Size;
  size_t m_Pos = 0;
  int m_Line = 1;
  Token m_Token;
  bool m_Peeked = false;
};

}  // namespace effect
