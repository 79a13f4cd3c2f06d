// The syntax tree of a formula, as the parser builds it: names are not resolved yet.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "formula/error.h"
#include "formula/lexer.h"

namespace qorvex::formula {

struct Expr {
  enum class Kind { Number, Text, Name, Call, Unary, Binary };
  Kind kind = Kind::Number;
  Span span;               // the whole expression
  Span nameSpan;           // a name or call: the name; an operator: the operator
  double number = 0;       // Number
  std::string text;        // Text contents, or the name as written
  TokenKind op = TokenKind::End;  // Unary (Minus, Plus, Not) and Binary
  std::vector<std::unique_ptr<Expr>> args;  // call arguments, or operands
  int depth = 1;                  // nesting depth of the tree below, this node included
};

struct Attribute {
  std::string name;  // as written
  Span span;
};

struct Statement {
  enum class Kind { Output, Variable, Unnamed };
  Kind kind = Kind::Unnamed;
  std::string name;  // as written; for Unnamed the expression's text
  Span nameSpan;
  std::unique_ptr<Expr> value;
  std::vector<Attribute> attributes;
};

// Throws FormulaError.
std::vector<Statement> Parse(std::string_view source);

// A number as written, or its negation: what makes a variable a parameter with that default.
inline bool IsPlainNumber(const Expr& e) {
  if (e.kind == Expr::Kind::Number) return true;
  return e.kind == Expr::Kind::Unary && e.op == TokenKind::Minus && e.args[0]->kind == Expr::Kind::Number;
}

}  // namespace qorvex::formula
