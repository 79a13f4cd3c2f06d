// Recursive descent, one function per grammar rule; binary operators by precedence climbing.
//
//   formula    := statement { ';' statement }
//   statement  := [ NAME ':' | NAME ':=' ] expr { ',' NAME }   (empty statements are skipped)
//   expr       := operand { binop operand }, by the levels below, all left-associative
//   operand    := NOT operand-at-comparison-level | ('-' | '+') operand | primary
//   primary    := NUMBER | TEXT | NAME [ '(' [ expr { ',' expr } ] ')' ] | '(' expr ')'
//
// Levels, loosest first: OR ||; AND &&; NOT; comparisons > < >= <= = == <> !=; + -; * /;
// unary minus and plus. NOT followed by '(' is a call of the registered NOT, like any name.
#include <fmt/core.h>

#include <algorithm>

#include "formula/syntax.h"

namespace qorvex::formula {

namespace {

// Numbers grow with tightness and start at 1, leaving 0 for a token that is no binary operator.
// BinaryLevel does not return kNot or kUnary; they hold the places of the prefix operators, and
// kUnary equals the kProduct + 1 asked for to the right of '*'.
enum Level { kOr = 1, kAnd, kNot, kComparison, kSum, kProduct, kUnary };

int BinaryLevel(TokenKind kind) {
  switch (kind) {
    case TokenKind::Or: return kOr;
    case TokenKind::And: return kAnd;
    case TokenKind::Greater:
    case TokenKind::Less:
    case TokenKind::GreaterEqual:
    case TokenKind::LessEqual:
    case TokenKind::Equal:
    case TokenKind::NotEqual: return kComparison;
    case TokenKind::Plus:
    case TokenKind::Minus: return kSum;
    case TokenKind::Star:
    case TokenKind::Slash: return kProduct;
    default: return 0;
  }
}

// Runs from the start of a to the end of b, gap included: {2, 3} and {8, 4} give {2, 10}. a must
// come first in the source.
Span Join(Span a, Span b) { return Span{a.offset, b.offset + b.length - a.offset}; }

// Deeper trees are refused rather than risking the stack in the passes that walk them.
constexpr int kMaxDepth = 200;

// Left-associative chains deepen here without deeper recursion: 1+1+1 reaches depth 3 although
// each operand returns at once. That is why depth is checked on the tree as well as in
// ParseOperand.
void Adopt(Expr& parent, std::unique_ptr<Expr> child) {
  parent.depth = std::max(parent.depth, child->depth + 1);
  if (parent.depth > kMaxDepth) {
    throw FormulaError(fmt::format("expression nested more than {} levels deep", kMaxDepth), parent.span);
  }
  parent.args.push_back(std::move(child));
}

class Parser {
 public:
  explicit Parser(std::string_view source) : source(source), tokens(Lex(source)) {}

  std::vector<Statement> Formula() {
    std::vector<Statement> statements;
    while (Peek().kind != TokenKind::End) {
      if (Accept(TokenKind::Semicolon)) continue;
      statements.push_back(ParseStatement());
      // Two statements need a ';' between them, but the last may go without. Extra ones are
      // skipped above, so ';;A;' gives one statement.
      if (Peek().kind != TokenKind::End) Expect(TokenKind::Semicolon, "to end the statement");
    }
    return statements;
  }

 private:
  const Token& Peek(size_t ahead = 0) const {
    return tokens[std::min(at + ahead, tokens.size() - 1)];
  }
  const Token& Advance() { return tokens[at < tokens.size() - 1 ? at++ : at]; }
  bool Accept(TokenKind kind) {
    if (Peek().kind != kind) return false;
    Advance();
    return true;
  }
  const Token& Expect(TokenKind kind, std::string_view why) {
    if (Peek().kind != kind) {
      throw FormulaError(fmt::format("expected {} {}, found {}", Describe(kind), why, Found()),
                         Peek().span);
    }
    return Advance();
  }
  std::string Found() const {
    const Token& t = Peek();
    if (t.kind == TokenKind::End) return Describe(t.kind);
    return fmt::format("'{}'", source.substr(t.span.offset, t.span.length));
  }

  Statement ParseStatement() {
    Statement st;
    // Two tokens decide: a name is a label only when ':' or ':=' follows. Otherwise nothing is
    // consumed and the same name starts the expression.
    if (Peek().kind == TokenKind::Name &&
        (Peek(1).kind == TokenKind::Colon || Peek(1).kind == TokenKind::Assign)) {
      const Token& name = Advance();
      st.name = name.text;
      st.nameSpan = name.span;
      st.kind = Advance().kind == TokenKind::Colon ? Statement::Kind::Output : Statement::Kind::Variable;
    }
    st.value = ParseExpr(kOr);
    if (st.kind == Statement::Kind::Unnamed) {
      st.nameSpan = st.value->span;
      // The span includes outer parentheses, so the line (A  +  B) is named '(A + B)'.
      st.name = Squeeze(source.substr(st.value->span.offset, st.value->span.length));
    }
    while (Accept(TokenKind::Comma)) {
      if (Peek().kind != TokenKind::Name) {
        throw FormulaError(fmt::format("expected a drawing attribute after ',', found {}", Found()),
                           Peek().span);
      }
      const Token& a = Advance();
      if (st.kind == Statement::Kind::Variable) {
        throw FormulaError("drawing attributes belong to output lines, not to ':=' variables", a.span);
      }
      st.attributes.push_back(Attribute{a.text, a.span});
    }
    return st;
  }

  // The expression's text with runs of white space made one space, as an unnamed line's name.
  static std::string Squeeze(std::string_view text) {
    std::string out;
    for (char c : text) {
      const bool blank = c == ' ' || c == '\t' || c == '\r' || c == '\n';
      if (blank && (out.empty() || out.back() == ' ')) continue;
      out += blank ? ' ' : c;
    }
    while (!out.empty() && out.back() == ' ') out.pop_back();
    return out;
  }

  // Takes operators of at least minLevel and leaves looser ones to the caller. Parsing the right
  // side one level higher makes equal levels group to the left: in 1-2-3 the right side of the
  // first '-' asks for level 6, stops at the second '-' (level 5), and the loop builds (1-2)-3. In
  // 1+2*3 the '*' has level 6 and qualifies, so the right side becomes 2*3.
  std::unique_ptr<Expr> ParseExpr(int minLevel) {
    auto lhs = ParseOperand();
    for (;;) {
      const int level = BinaryLevel(Peek().kind);
      if (level == 0 || level < minLevel) return lhs;
      const Token& op = Advance();
      auto rhs = ParseExpr(level + 1);
      auto node = std::make_unique<Expr>();
      node->kind = Expr::Kind::Binary;
      node->op = op.kind;
      node->nameSpan = op.span;
      node->span = Join(lhs->span, rhs->span);
      Adopt(*node, std::move(lhs));
      Adopt(*node, std::move(rhs));
      lhs = std::move(node);
    }
  }

  std::unique_ptr<Expr> ParseOperand() {
    // Each nesting passes through here, so this bounds the recursion before any tree exists.
    if (++nesting > kMaxDepth) {
      throw FormulaError(fmt::format("expression nested more than {} levels deep", kMaxDepth), Peek().span);
    }
    // The destructor gives the level back on return and on throw alike, so siblings do not add up:
    // only operands open at the same time count.
    struct Leave {
      int& n;
      ~Leave() { --n; }
    } leave{nesting};
    const Token& t = Peek();
    // NOT A > B negates the whole comparison, while NOT (A) > B calls NOT with A and compares the
    // result with B. A sign takes just the next operand, so -A*B is (-A)*B.
    const bool notOperator = t.kind == TokenKind::Not && Peek(1).kind != TokenKind::LeftParen;
    if (notOperator || t.kind == TokenKind::Minus || t.kind == TokenKind::Plus) {
      const Token& op = Advance();
      auto operand = notOperator ? ParseExpr(kComparison) : ParseOperand();
      auto node = std::make_unique<Expr>();
      node->kind = Expr::Kind::Unary;
      node->op = op.kind;
      node->nameSpan = op.span;
      node->span = Join(op.span, operand->span);
      Adopt(*node, std::move(operand));
      return node;
    }
    return ParsePrimary();
  }

  std::unique_ptr<Expr> ParsePrimary() {
    const Token& t = Peek();
    auto node = std::make_unique<Expr>();
    node->span = node->nameSpan = t.span;
    switch (t.kind) {
      case TokenKind::Number:
        node->kind = Expr::Kind::Number;
        node->number = Advance().number;
        return node;
      case TokenKind::Text:
        node->kind = Expr::Kind::Text;
        node->text = Advance().text;
        return node;
      case TokenKind::LeftParen: {
        const Token& open = Advance();
        auto inner = ParseExpr(kOr);
        const Token& close = Expect(TokenKind::RightParen, fmt::format("to close the '(' at column {}",
                                                                       Column(open.span.offset)));
        // Parentheses leave no node of their own. Only the span widens, so spans joined from it
        // later include both brackets; nameSpan is left as it was.
        inner->span = Join(open.span, close.span);
        return inner;
      }
      case TokenKind::Name:
      case TokenKind::Not:  // NOT( ... ): the registered function
        return ParseName();
      default:
        throw FormulaError(fmt::format("expected a number, a text, a name or '(', found {}", Found()), t.span);
    }
  }

  std::unique_ptr<Expr> ParseName() {
    const Token& name = Advance();
    auto node = std::make_unique<Expr>();
    node->kind = Expr::Kind::Name;
    node->text = name.text;
    node->span = node->nameSpan = name.span;
    if (Peek().kind != TokenKind::LeftParen) return node;
    node->kind = Expr::Kind::Call;
    Advance();
    // F() is a call with no arguments, unlike a plain F. A comma must be followed by an
    // expression, so F(A,) fails in ParsePrimary at the ')'.
    if (Peek().kind != TokenKind::RightParen) {
      do {
        Adopt(*node, ParseExpr(kOr));
      } while (Accept(TokenKind::Comma));
    }
    const Token& close = Expect(TokenKind::RightParen, fmt::format("to close the arguments of {}", name.text));
    node->span = Join(name.span, close.span);
    return node;
  }

  // Counts bytes from 1, starting after the last line break before offset. With a break at offset
  // 2, offset 4 is column 4 - 3 + 1 = 2. Offset 0 is handled apart because offset - 1 would wrap
  // around.
  size_t Column(size_t offset) const {
    const size_t newline = offset == 0 ? std::string_view::npos : source.rfind('\n', offset - 1);
    return offset - (newline == std::string_view::npos ? 0 : newline + 1) + 1;
  }

  std::string_view source;
  // Not changed after construction, so Token references held across nested parse calls stay valid.
  // Lex ends it with End, so size() - 1 cannot wrap and Peek and Advance stop there.
  std::vector<Token> tokens;
  size_t at = 0;
  int nesting = 0;
};

}  // namespace

std::vector<Statement> Parse(std::string_view source) { return Parser(source).Formula(); }

}  // namespace qorvex::formula
