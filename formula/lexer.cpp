/*
 * Cuts a formula's source into tokens in one left-to-right pass, each token carrying the byte
 * range it was read from. The loop alternates between dropping blanks and comments and reading one
 * token; both halves share a single position that only moves forward. The first character picks
 * the branch: number, name, quoted text or operator. Input that fits none of them ends the pass
 * with a FormulaError carrying the offending span. The result closes with an End token, so even an
 * empty source yields one token.
 */
#include "formula/lexer.h"

#include <charconv>
#include <cmath>
#include <fmt/core.h>

namespace qorvex::formula {

std::string Describe(TokenKind kind) {
  switch (kind) {
    case TokenKind::Number: return "a number";
    case TokenKind::Text: return "a text";
    case TokenKind::Name: return "a name";
    case TokenKind::Plus: return "'+'";
    case TokenKind::Minus: return "'-'";
    case TokenKind::Star: return "'*'";
    case TokenKind::Slash: return "'/'";
    case TokenKind::Greater: return "'>'";
    case TokenKind::Less: return "'<'";
    case TokenKind::GreaterEqual: return "'>='";
    case TokenKind::LessEqual: return "'<='";
    case TokenKind::Equal: return "'='";
    case TokenKind::NotEqual: return "'<>'";
    case TokenKind::And: return "AND";
    case TokenKind::Or: return "OR";
    case TokenKind::Not: return "NOT";
    case TokenKind::LeftParen: return "'('";
    case TokenKind::RightParen: return "')'";
    case TokenKind::Comma: return "','";
    case TokenKind::Semicolon: return "';'";
    case TokenKind::Colon: return "':'";
    case TokenKind::Assign: return "':='";
    case TokenKind::End: return "the end of the formula";
  }
  return "?";
}

namespace {

bool IsDigit(char c) { return c >= '0' && c <= '9'; }
// Bytes from 0x80 up count as letters, so UTF-8 names pass through without being decoded. The cast
// matters where char is signed: such a byte is negative there and would compare below 0x80.
bool IsNameStart(char c) {
  return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || c == '_' ||
         static_cast<unsigned char>(c) >= 0x80;
}
bool IsNameChar(char c) { return IsNameStart(c) || IsDigit(c); }

// Full-width punctuation (U+FF01-U+FF5E), the ideographic space and comma, and the full stop:
// typed by an input method where ASCII was meant. Returns their byte length, or 0.
size_t FullWidthPunctuation(std::string_view s, size_t i) {
  if (i + 2 >= s.size()) return 0;
  const auto b0 = static_cast<unsigned char>(s[i]), b1 = static_cast<unsigned char>(s[i + 1]),
             b2 = static_cast<unsigned char>(s[i + 2]);
  if (b0 == 0xE3 && b1 == 0x80 && (b2 == 0x80 || b2 == 0x81 || b2 == 0x82)) return 3;
  if (b0 == 0xEF && b1 == 0xBC && b2 >= 0x81) return 3;           // U+FF01-U+FF3F
  if (b0 == 0xEF && b1 == 0xBD && b2 >= 0x80 && b2 <= 0x9E) return 3;  // U+FF40-U+FF5E
  return 0;
}

class Lexer {
 public:
  explicit Lexer(std::string_view source) : s(source) {}

  std::vector<Token> Run() {
    std::vector<Token> tokens;
    for (;;) {
      SkipBlanks();
      if (i >= s.size()) break;
      tokens.push_back(Next());
    }
    // End sits one past the last byte with length 1, so an error at the end of the formula still
    // has a place to point at.
    tokens.push_back(Token{TokenKind::End, Span{s.size(), 1}, {}, 0});
    return tokens;
  }

 private:
  void SkipBlanks() {
    while (i < s.size()) {
      const char c = s[i];
      if (c == ' ' || c == '\t' || c == '\r' || c == '\n') {
        ++i;
      } else if (c == '{') {
        const size_t close = s.find('}', i);
        if (close == std::string_view::npos) throw FormulaError("unterminated comment: no '}'", {i, 1});
        i = close + 1;
      } else if (c == '/' && i + 1 < s.size() && s[i + 1] == '/') {
        while (i < s.size() && s[i] != '\n') ++i;
      } else if (size_t n = FullWidthPunctuation(s, i); n > 0) {
        // A full-width space is white space to a reader; still say so, since it is rarely meant.
        throw FormulaError(fmt::format("full-width character '{}': write its ASCII form", s.substr(i, n)),
                           {i, n});
      } else {
        return;
      }
    }
  }

  // Full-width punctuation starts with a byte above 0x80, which IsNameChar alone would accept. The
  // extra test ends the name in front of it, so SkipBlanks meets the character next and reports
  // it.
  bool NameCharAt(size_t at) const {
    return at < s.size() && IsNameChar(s[at]) && FullWidthPunctuation(s, at) == 0;
  }

  Token Make(TokenKind kind, size_t start) { return Token{kind, Span{start, i - start}, {}, 0}; }

  Token Next() {
    const size_t start = i;
    const char c = s[i];
    if (IsDigit(c) || (c == '.' && i + 1 < s.size() && IsDigit(s[i + 1]))) return LexNumber();
    if (IsNameStart(c)) return LexName();
    if (c == '\'' || c == '"') return LexText();
    ++i;
    auto next = [&](char expected) {
      if (i < s.size() && s[i] == expected) {
        ++i;
        return true;
      }
      return false;
    };
    switch (c) {
      case '+': return Make(TokenKind::Plus, start);
      case '-': return Make(TokenKind::Minus, start);
      case '*': return Make(TokenKind::Star, start);
      // A second '/' cannot follow here, since SkipBlanks has already dropped '//' as a comment.
      case '/': return Make(TokenKind::Slash, start);
      case '(': return Make(TokenKind::LeftParen, start);
      case ')': return Make(TokenKind::RightParen, start);
      case ',': return Make(TokenKind::Comma, start);
      case ';': return Make(TokenKind::Semicolon, start);
      // The argument is evaluated before Make runs, so an '=' taken by next is already counted in
      // the span: ':=' gets length 2, a lone ':' gets 1.
      case ':': return Make(next('=') ? TokenKind::Assign : TokenKind::Colon, start);
      case '>': return Make(next('=') ? TokenKind::GreaterEqual : TokenKind::Greater, start);
      case '<':
        if (next('=')) return Make(TokenKind::LessEqual, start);
        if (next('>')) return Make(TokenKind::NotEqual, start);
        return Make(TokenKind::Less, start);
      case '=':
        // The result is ignored because '=' and '==' give the same token; the call only consumes
        // the second character.
        next('=');
        return Make(TokenKind::Equal, start);
      case '!':
        if (next('=')) return Make(TokenKind::NotEqual, start);
        break;
      case '&':
        if (next('&')) return Make(TokenKind::And, start);
        break;
      case '|':
        if (next('|')) return Make(TokenKind::Or, start);
        break;
      default: break;
    }
    throw FormulaError(fmt::format("unexpected character '{}'", s.substr(start, i - start)), {start, i - start});
  }

  Token LexNumber() {
    const size_t start = i;
    while (i < s.size() && IsDigit(s[i])) ++i;
    if (i < s.size() && s[i] == '.') {
      ++i;
      while (i < s.size() && IsDigit(s[i])) ++i;
    }
    if (i < s.size() && (s[i] == 'e' || s[i] == 'E')) {
      // The exponent is scouted with j, and i moves only once a digit is found. In '1e+5' i ends
      // at 4; in '1e+' it stays at 1, on the 'e', and the name check below rejects the input.
      size_t j = i + 1;
      if (j < s.size() && (s[j] == '+' || s[j] == '-')) ++j;
      if (j < s.size() && IsDigit(s[j])) {
        i = j;
        while (i < s.size() && IsDigit(s[i])) ++i;
      }
    }
    if (NameCharAt(i)) {
      while (NameCharAt(i)) ++i;
      throw FormulaError("a name cannot begin with a digit", {start, i - start});
    }
    Token t = Make(TokenKind::Number, start);
    const auto result = std::from_chars(s.data() + start, s.data() + i, t.number);
    if (result.ec != std::errc() || !std::isfinite(t.number)) {
      throw FormulaError("number out of range", t.span);
    }
    return t;
  }

  Token LexName() {
    const size_t start = i;
    while (NameCharAt(i)) ++i;
    Token t = Make(TokenKind::Name, start);
    // The spelling is kept even for the three keywords: NOT followed by '(' is later parsed as a
    // call that carries this text.
    t.text = std::string(s.substr(start, i - start));
    const std::string upper = Upper(t.text);
    if (upper == "AND") t.kind = TokenKind::And;
    if (upper == "OR") t.kind = TokenKind::Or;
    if (upper == "NOT") t.kind = TokenKind::Not;
    return t;
  }

  // There are no escape sequences: a text ends at the same quote that opened it, and the other
  // kind of quote is ordinary content. A line break stops the search, so a forgotten quote cannot
  // swallow the lines after it.
  Token LexText() {
    const size_t start = i;
    const char quote = s[i++];
    while (i < s.size() && s[i] != quote && s[i] != '\n') ++i;
    if (i >= s.size() || s[i] != quote) {
      throw FormulaError(fmt::format("unterminated text: no closing {}", quote), {start, 1});
    }
    ++i;
    Token t = Make(TokenKind::Text, start);
    // i is now past the closing quote. For 'ab' at offset 0 it is 4, so the length is 4 - 0 - 2 =
    // 2 and both quotes stay out.
    t.text = std::string(s.substr(start + 1, i - start - 2));
    // The library takes texts in 256-byte buffers, terminator included.
    if (t.text.size() > 255) throw FormulaError("a text is at most 255 bytes long", t.span);
    if (t.text.find('\0') != std::string::npos) throw FormulaError("a text cannot hold a NUL byte", t.span);
    return t;
  }

  std::string_view s;
  size_t i = 0;
};

}  // namespace

std::vector<Token> Lex(std::string_view source) { return Lexer(source).Run(); }

}  // namespace qorvex::formula
