// The formula lexer: turns a text into tokens that keep the byte range they came from.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "formula/error.h"

namespace qorvex::formula {

enum class TokenKind {
  Number,
  Text,
  Name,
  Plus, Minus, Star, Slash,
  Greater, Less, GreaterEqual, LessEqual, Equal, NotEqual,
  And, Or, Not,
  LeftParen, RightParen, Comma, Semicolon, Colon, Assign,
  End,
};

struct Token {
  TokenKind kind = TokenKind::End;
  Span span;
  std::string text;   // a name as written, or a text's contents without quotes
  double number = 0;  // a number's value
};

// What a token kind is called in messages ("')'", "a name", ...).
std::string Describe(TokenKind kind);

// Comments ({ ... } and // to the end of the line) and white space are dropped. AND, OR and NOT
// are words of the language in any case; every other word is a name. Throws FormulaError.
std::vector<Token> Lex(std::string_view source);

}  // namespace qorvex::formula
