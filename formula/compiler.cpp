// Name resolution and compilation of the syntax tree into steps over slots. The rule for rows
// that share a name is documented in formula.h.
#include <fmt/format.h>
#include <fmt/ranges.h>

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstdint>
#include <limits>
#include <map>
#include <set>
#include <stdexcept>

#include "formula/program.h"
#include "formula/syntax.h"

namespace qorvex::formula {

namespace {

// Turns a formula's text into a Program: a flat list of steps that read and write numbered slots.
// Each parsed statement is compiled in turn, its operands before the call or operator using them,
// so a step reads slots filled by constants or earlier steps. Names resolve through maps of
// library rows, earlier statements and given parameters, and overloaded rows are scored against
// the argument kinds. After the last statement, Pack assigns slots to shared memory areas, which
// needs the complete step and output lists. Faults in the formula throw at once, while doubtful
// spots are gathered as warnings.
void Pack(Program& p);

// What an expression compiled to, in one of three forms: a constant has its value in `number` and
// slot -1, a drawing has its step index and slot -1, and anything else has the slot its result is
// in. Go through SlotOf instead of reading `slot` directly, since a constant has no slot there.
struct Value {
  ValueKind kind = ValueKind::Series;
  int slot = -1;
  bool constant = false;  // a number known at compile time; its slot is made when needed
  double number = 0;
  int step = -1;          // a drawing: the step that calls it
};

const char* KindName(ValueKind kind) {
  switch (kind) {
    case ValueKind::Series: return "a series";
    case ValueKind::Number: return "a number";
    case ValueKind::Text: return "a text";
    case ValueKind::Drawing: return "a drawing";
  }
  return "?";
}

const char* CodeName(char code) {
  return code == '1' ? "text" : code == '0' ? "number" : "series";
}

// The signature's first character codes the result and the rest code the arguments, one each. An
// empty signature counts as a series result, and 'E' is a drawing only when drawFlag is also set.
ValueKind ResultKind(const host::Row& row) {
  const char r = row.signature.empty() ? '2' : row.signature[0];
  if (r == '0') return ValueKind::Number;
  if (r == '1') return ValueKind::Text;
  if (r == 'E' && row.drawFlag != 0) return ValueKind::Drawing;
  return ValueKind::Series;
}

// maxArgs of 0 marks a row with a fixed count: minArgs is then ignored and the listed arguments
// are both the least and the most.
size_t MinArgs(const host::Row& row) {
  return row.maxArgs > 0 ? row.minArgs : row.ArgumentCount();
}
size_t MaxArgs(const host::Row& row) {
  // A variable row may list more arguments than its maxArgs; the larger of the two is the limit,
  // so a call that fills the listed arguments is accepted.
  return row.maxArgs > 0 ? std::max<size_t>(row.maxArgs, row.ArgumentCount()) : row.ArgumentCount();
}

// The code of argument i; drawing rows that take more arguments than they list take series
// and numbers there.
char ArgCode(const host::Row& row, size_t i) {
  // The +1 skips the result code: with signature "220", argument 0 is '2' and argument 1 is '0',
  // while argument 2 is past the end and reads as a series.
  return i + 1 < row.signature.size() ? row.signature[i + 1] : '2';
}

// 2 for the listed kind, 1 for a number broadcast to a series or a series read as a number
// array, -1 when text meets non-text.
int Score(char code, ValueKind kind) {
  // Text matches only text, in both directions. The two numeric kinds accept each other at the
  // lower score, so a mismatch there only makes a row less preferred.
  if (code == '1') return kind == ValueKind::Text ? 2 : -1;
  if (kind == ValueKind::Text) return -1;
  if (code == '0') return kind == ValueKind::Number ? 2 : 1;
  return kind == ValueKind::Series ? 2 : 1;
}

// The row as error messages show it, such as "NAME(series, number)", with "..." when it takes more
// than it lists. A name that already contains a parenthesis is shown as registered.
std::string Form(const host::Row& row) {
  std::string args;
  for (size_t i = 0; i < row.ArgumentCount(); ++i) {
    if (i > 0) args += ", ";
    args += CodeName(ArgCode(row, i));
  }
  if (row.maxArgs > row.ArgumentCount()) args += ", ...";
  const size_t paren = row.name.find('(');
  return paren == std::string::npos ? fmt::format("{}({})", row.name, args) : row.name;
}

bool IsAsciiLetterOrDigit(char c) {
  return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '_';
}

// Whether argument i of a row is a period, as its help describes it: the usage line names the
// arguments ("MA(X,N)") and the text before it speaks of "N个周期", "N周期" or "N根". A row
// whose help says neither has no period argument, so nothing is ever flagged on a guess.
bool IsPeriodArgument(const host::Row& row, size_t i) {
  const std::string_view help = row.help;
  const size_t usage = help.find("用法:");
  // The usage line is the one after the "用法:" heading, so the search goes on to the next newline.
  // With no heading or no following line the row has no known period.
  const size_t lineStart = usage == std::string_view::npos ? usage : help.find('\n', usage);
  if (lineStart == std::string_view::npos) return false;
  std::string_view line = help.substr(lineStart + 1);
  line = line.substr(0, line.find_first_of("\r\n"));
  const size_t open = line.find('('), close = line.rfind(')');
  if (open == std::string_view::npos || close == std::string_view::npos || close < open) return false;
  std::vector<std::string_view> names;
  // Splits the text between the parentheses at commas: "MA(X,N)" gives "X" and "N". The last piece
  // has no comma after it and ends the loop.
  for (std::string_view rest = line.substr(open + 1, close - open - 1);;) {
    const size_t comma = rest.find(',');
    names.push_back(rest.substr(0, comma));
    if (comma == std::string_view::npos) break;
    rest.remove_prefix(comma + 1);
  }
  // Names are tied to arguments by position alone, so a usage line with a different number of
  // names than the signature can't be relied on.
  if (names.size() != row.ArgumentCount() || i >= names.size()) return false;
  const std::string name(names[i]);
  // A piece with a space, operator or non-ASCII character is not a plain name; " N" from "MA(X,
  // N)" is refused too.
  if (name.empty() || !std::all_of(name.begin(), name.end(), IsAsciiLetterOrDigit)) return false;
  const std::string_view text = help.substr(0, usage);
  for (const char* unit : {"个周期", "周期", "根"}) {
    const std::string pattern = name + unit;
    for (size_t at = text.find(pattern); at != std::string_view::npos; at = text.find(pattern, at + 1)) {
      // The name must not be the tail of a longer one: for argument N, "MN周期" does not count. The
      // bytes of a Chinese character are no ASCII letters, so a name right after Chinese text does
      // count.
      if (at == 0 || !IsAsciiLetterOrDigit(text[at - 1])) return true;
    }
  }
  return false;
}

// The library rounds periods into 32 bits.
bool Beyond32Bits(double x) {
  // Rounding comes before the comparison: 2147483647.4 becomes 2147483647 and still fits,
  // 2147483648 does not. Infinities and NaN return false and so give no warning.
  const double r = std::nearbyint(x);
  return std::isfinite(r) && (r > std::numeric_limits<int32_t>::max() || r < std::numeric_limits<int32_t>::min());
}

class Compiler {
 public:
  // Indexes the library by upper-case name, which makes lookups ignore case. The maps hold
  // pointers to the library's rows, so the library must stay alive and unchanged until Run
  // returns; Emit copies the chosen row into its step.
  Compiler(std::string_view source, const host::Library& library, const Parameters& given)
      : source(source) {
    std::set<std::string> seen;
    for (const host::Row& row : library.Rows()) {
      const std::string key = Upper(row.name);
      rows[key].push_back(&row);
      const size_t paren = key.find('(');
      // A row registered as "NAME(k)" is entered twice: under its full name in `rows` and under
      // NAME here, which lets NumberedName find the whole family.
      if (paren != std::string::npos) numbered[key.substr(0, paren)].push_back(&row);
      if (seen.insert(row.name).second) names.push_back(row.name);
    }
    for (const auto& [name, value] : given) parameters[Upper(name)] = {name, value};
  }

  // Can be called once per Compiler: it moves the program out at the end, and the symbols and slot
  // maps filled on the way belong to that program.
  std::unique_ptr<Program> Run() {
    program = std::make_unique<Program>();
    // Checked before parsing, so an oversized text costs no parse. The span points at the first
    // byte past the limit.
    if (source.size() > kMaxFormulaBytes) {
      throw FormulaError(fmt::format("a formula is at most {} bytes long; this one is {}", kMaxFormulaBytes,
                                     source.size()),
                         Span{kMaxFormulaBytes, 1});
    }
    for (const Statement& st : Parse(source)) CompileStatement(st);
    // Must follow the last statement: until then a later step could still read a slot, and an area
    // freed too early would be overwritten.
    Pack(*program);
    // A given parameter that nothing used is an error, unlike an unused variable, which is only a
    // warning. Being hidden by a definition counts as use, since that has its own warning.
    for (const auto& [key, p] : parameters) {
      if (used.count(key) == 0) {
        throw std::invalid_argument(fmt::format("parameter {} is not used by the formula", p.first));
      }
    }
    for (const auto& [key, definition] : unusedVariables) {
      Warn(fmt::format("variable {} is defined and never used", definition.first), definition.second);
    }
    // Warnings were added as they arose, with those for unused variables last and in name order;
    // sorting puts them in the order of the text. The sort is stable, so warnings at one offset
    // keep the order they were added in.
    std::stable_sort(program->warnings.begin(), program->warnings.end(),
                     [](const Warning& a, const Warning& b) { return a.where.offset < b.where.offset; });
    return std::move(program);
  }

 private:
  void CompileStatement(const Statement& st) {
    const std::string key = Upper(st.name);
    if (st.kind != Statement::Kind::Unnamed && symbols.count(key) != 0) {
      throw FormulaError(fmt::format("{} is already defined", st.name), st.nameSpan);
    }
    // Only a variable set to a plain number can be overridden from outside. With N given as 10,
    // `N:=5` compiles to the constant 10, while an output line `N:5` keeps 5 and hides the
    // parameter.
    const bool numberDefault = st.kind == Statement::Kind::Variable && IsPlainNumber(*st.value);
    Value v;
    if (numberDefault && parameters.count(key) != 0) {
      // A number default, replaced by the value given from outside.
      v = Value{ValueKind::Number, -1, true, parameters[key].second};
      Use(key);
    } else {
      v = Compile(*st.value);
    }
    // The value is already compiled here, so names inside it still saw the parameter: with A
    // given, `A:=A+1` adds 1 to the given A, and only later statements see the new one.
    if (st.kind != Statement::Kind::Unnamed && !numberDefault && parameters.count(key) != 0) {
      Warn(fmt::format("{} {} hides the parameter {} given from outside, from here on",
                       st.kind == Statement::Kind::Variable ? "variable" : "output line", st.name,
                       parameters[key].first),
           st.nameSpan);
      Use(key);
    }
    if (st.kind == Statement::Kind::Variable) unusedVariables[key] = {st.name, st.nameSpan};
    // Lists the value in effect, the given one or the default, so a number default shows up among
    // the program's parameters even when nothing was given for it.
    if (numberDefault) Record(st.name, v.number);
    if (st.kind == Statement::Kind::Variable && v.kind == ValueKind::Drawing) {
      throw FormulaError("a ':=' variable cannot hold a drawing", st.value->span);
    }
    // Entered after its own value is compiled, so a statement can't refer to itself. Output lines
    // are entered too, and later statements can read them like variables.
    if (st.kind != Statement::Kind::Unnamed) symbols[key] = v;
    if (st.kind == Statement::Kind::Variable) return;

    if (program->outputs.size() == kMaxOutputLines) {
      throw FormulaError(fmt::format("a formula has at most {} output lines", kMaxOutputLines), st.nameSpan);
    }
    Output out;
    out.name = st.name;
    out.named = st.kind == Statement::Kind::Output;
    out.kind = v.kind;
    for (const Attribute& a : st.attributes) out.attributes.push_back(a.name);
    // A drawing has no single result. Its output takes the step's destination slots, one per
    // argument, with the code of each argument beside it.
    if (v.kind == ValueKind::Drawing) {
      const Step& step = program->steps[static_cast<size_t>(v.step)];
      out.function = step.row.name;
      out.destinations = step.destinations;
      for (size_t i = 0; i < step.destinations.size(); ++i) out.codes.push_back(ArgCode(step.row, i));
    } else {
      // An output that is a bare constant, such as `X:5`, gets its slot only here.
      out.slot = SlotOf(v, st.value->span);
    }
    program->outputs.push_back(std::move(out));
  }

  Value Compile(const Expr& e) {
    switch (e.kind) {
      case Expr::Kind::Number: return Value{ValueKind::Number, -1, true, e.number};
      case Expr::Kind::Text: return Value{ValueKind::Text, TextSlot(e.text, e.span), false, 0};
      case Expr::Kind::Name: return CompileName(e);
      // The arguments are compiled before the function name is resolved, which puts their steps
      // ahead of the call's and reports a fault inside an argument before an unknown function.
      case Expr::Kind::Call: return CompileCall(e, e.text, CompileArgs(e));
      case Expr::Kind::Unary: return CompileUnary(e);
      case Expr::Kind::Binary: return CompileBinary(e);
    }
    throw std::logic_error("unknown expression");
  }

  std::vector<Value> CompileArgs(const Expr& e) {
    std::vector<Value> args;
    for (const auto& a : e.args) args.push_back(Operand(*a, "an argument"));
    return args;
  }

  // An expression whose value is used: a drawing has none.
  Value Operand(const Expr& e, std::string_view role) {
    Value v = Compile(e);
    if (v.kind == ValueKind::Drawing) {
      throw FormulaError(fmt::format("{} draws on the chart and has no value to use as {}",
                                     e.text, role), e.span);
    }
    return v;
  }

  // The order of the lookups decides what a bare name means: an earlier statement wins over a row
  // that can be called without arguments, that row over a given parameter, and the parameter over
  // rows that need arguments. Changing the order changes the meaning of existing formulas.
  Value CompileName(const Expr& e) {
    if (e.text.find('#') != std::string::npos) return CompileCall(e, e.text, {});
    const std::string key = Upper(e.text);
    if (auto s = symbols.find(key); s != symbols.end()) {
      // One read is enough to clear the unused mark, even a read by a variable that is itself
      // never used.
      unusedVariables.erase(key);
      return s->second;
    }
    auto r = rows.find(key);
    if (r != rows.end()) {
      for (const host::Row* row : r->second) {
        if (MinArgs(*row) == 0) return CompileCall(e, e.text, {});
      }
    }
    if (auto p = parameters.find(key); p != parameters.end()) {
      Use(key);
      Record(e.text, p->second.second);
      return Value{ValueKind::Number, -1, true, p->second.second};
    }
    // The name is a function that needs arguments, so this call ends in an error; going through
    // CompileCall gives the message about the argument count instead of "unknown name".
    if (r != rows.end() || numbered.count(key) != 0) return CompileCall(e, e.text, {});
    std::vector<std::string> candidates = names;
    for (const auto& [k, v] : symbols) candidates.push_back(k);
    throw Unknown(e, "name", e.text, candidates);
  }

  Value CompileCall(const Expr& e, const std::string& written, std::vector<Value> args) {
    if (const size_t hash = written.find('#'); hash != std::string::npos) {
      const host::Row& row = NumberedRow(e, written.substr(0, hash), written.substr(hash + 1));
      return Emit(e, written, Choose(e, written, {&row}, args), args);
    }
    std::string key = Upper(written);
    // A row registered under the plain name wins over the "NAME(k)" family. After the switch to
    // the family's row the number stays in `args`, so the row is still matched against, and
    // passed, that one argument.
    if (rows.count(key) == 0 && numbered.count(key) != 0) key = NumberedName(e, key, args);
    auto found = rows.find(key);
    if (found == rows.end()) {
      // Reached only when no row has the name; a function stays callable after a variable of the
      // same name is defined, because calls look at the rows first.
      if (symbols.count(key) != 0) {
        throw FormulaError(fmt::format("{} is a variable, not a function", written), e.nameSpan);
      }
      throw Unknown(e, "function", written, names);
    }
    const host::Row& row = Choose(e, written, found->second, args);
    return Emit(e, written, row, args);
  }

  // A name nothing answers to, with the names nearest to it.
  static FormulaError Unknown(const Expr& e, const char* what, const std::string& written,
                              const std::vector<std::string>& candidates) {
    const auto nearest = NearestNames(written, candidates);
    return FormulaError(nearest.empty()
                            ? fmt::format("unknown {} {}", what, written)
                            : fmt::format("unknown {} {}; nearest registered names: {}", what,
                                          written, fmt::join(nearest, ", ")),
                        e.nameSpan);
  }

  // NAME#N: row N of the table, which must be a row of that name.
  const host::Row& NumberedRow(const Expr& e, const std::string& base, const std::string& digits) {
    auto found = rows.find(Upper(base));
    if (found == rows.end() && numbered.count(Upper(base)) != 0) {
      throw FormulaError(fmt::format("the {} rows are reached by their number, as in {}", base,
                                     numbered[Upper(base)].front()->name),
                         e.nameSpan);
    }
    if (found == rows.end()) {
      throw Unknown(e, "function", base, names);
    }
    std::vector<std::string> numbers;
    for (const host::Row* row : found->second) {
      // At most nine digits keeps std::stoi within int, as 999999999 fits; a longer number matches
      // no row and falls through to the error that lists the valid ones.
      if (digits.size() <= 9 && row->index == std::stoi(digits)) return *row;
      numbers.push_back(fmt::format("{}#{}", row->name, row->index));
    }
    throw FormulaError(fmt::format("row {} is not one of the {} rows: {}", digits, base,
                                   fmt::join(numbers, ", ")),
                       e.nameSpan);
  }

  // NAME(k) for rows registered as "NAME(k)": k must be a number written in the formula.
  std::string NumberedName(const Expr& e, const std::string& base, const std::vector<Value>& args) {
    const auto& family = numbered[base];
    std::vector<std::string> forms;
    for (const host::Row* row : family) forms.push_back(row->name);
    // The number picks the row at compile time, so it must be constant. A folded expression such
    // as 2+3 passes as well, as does a given parameter.
    if (args.size() != 1 || !args[0].constant) {
      throw FormulaError(fmt::format("{} takes one number written in the formula, as in {}", e.text,
                                     forms.front()),
                         e.span);
    }
    const double k = args[0].number;
    const std::string name = fmt::format("{}({})", base, k);
    if (rows.count(name) == 0) {
      std::vector<std::pair<double, std::string>> byDistance;
      for (const host::Row* row : family) {
        // Skips NAME and the parenthesis and reads the number after them, to rank the family by
        // distance from k: for k = 7, rows 5, 10 and 20 lie 2, 3 and 13 away and are offered in
        // that order.
        const double n = std::atof(row->name.c_str() + base.size() + 1);
        byDistance.emplace_back(std::fabs(n - k), row->name);
      }
      std::stable_sort(byDistance.begin(), byDistance.end(),
                       [](const auto& a, const auto& b) { return a.first < b.first; });
      std::vector<std::string> nearest;
      for (size_t i = 0; i < byDistance.size() && nearest.size() < 3; ++i) {
        if (std::find(nearest.begin(), nearest.end(), byDistance[i].second) == nearest.end()) {
          nearest.push_back(byDistance[i].second);
        }
      }
      throw FormulaError(fmt::format("{}({}) is not registered; nearest: {}", e.text, k,
                                     fmt::join(nearest, ", ")),
                         e.span);
    }
    return name;
  }

  // Picks the row with the highest total score among those that accept the argument count. For a
  // series and a number, codes '2','0' score 2+2 = 4 and codes '2','2' score 2+1 = 3, so the first
  // row wins. One text mismatch rules a row out whatever the rest scores.
  const host::Row& Choose(const Expr& e, const std::string& written,
                          const std::vector<const host::Row*>& candidates,
                          const std::vector<Value>& args) {
    const host::Row* best = nullptr;
    int bestScore = -1;
    const host::Row* nearMiss = nullptr;  // right count, wrong kinds
    for (const host::Row* row : candidates) {
      if (args.size() < MinArgs(*row) || args.size() > MaxArgs(*row)) continue;
      int score = 0;
      for (size_t i = 0; i < args.size() && score >= 0; ++i) {
        const int s = Score(ArgCode(*row, i), args[i].kind);
        score = s < 0 ? -1 : score + s;
      }
      if (score < 0) {
        nearMiss = row;
        continue;
      }
      if (score >= bestScore) {  // ties go to the row registered last
        best = row;
        bestScore = score;
      }
    }
    if (best != nullptr) return *best;
    // A row with the right count but a wrong kind gives the more exact message, so it comes before
    // the complaint about the count. Such a row has at least one argument scoring below 0, and the
    // first of them is named.
    if (nearMiss != nullptr) {
      for (size_t i = 0; i < args.size(); ++i) {
        const char code = ArgCode(*nearMiss, i);
        if (Score(code, args[i].kind) < 0) {
          throw FormulaError(fmt::format("argument {} of {} must be a {}, not {}", i + 1, written,
                                         CodeName(code), KindName(args[i].kind)),
                             e.args[i]->span);
        }
      }
    }
    std::vector<std::string> takes, forms;
    for (const host::Row* row : candidates) {
      const std::string count = row->maxArgs > 0
                                    ? fmt::format("{} to {}", MinArgs(*row), MaxArgs(*row))
                                    : std::to_string(row->ArgumentCount());
      if (std::find(takes.begin(), takes.end(), count) == takes.end()) takes.push_back(count);
      const std::string form = Form(*row);
      if (std::find(forms.begin(), forms.end(), form) == forms.end()) forms.push_back(form);
    }
    std::sort(takes.begin(), takes.end());
    throw FormulaError(fmt::format("wrong number of arguments: {} takes {}, given {} ({})", written,
                                   fmt::join(takes, " or "), args.size(), fmt::join(forms, ", ")),
                       e.span);
  }

  Value Emit(const Expr& e, const std::string& written, const host::Row& row, const std::vector<Value>& args) {
    for (size_t i = 0; i < args.size(); ++i) {
      // Only a constant can be checked here; a period computed by a step is not known until the
      // program runs.
      if (args[i].constant && Beyond32Bits(args[i].number) && IsPeriodArgument(row, i)) {
        const Span at = e.args[i]->span;
        Warn(fmt::format("period {} of {} is beyond ±2^31: the library reduces it modulo 2^32 or caps it",
                         source.substr(at.offset, at.length), written),
             at);
      }
    }
    Step step;
    step.op = Step::Op::Call;
    step.row = row;
    step.argumentArray = row.ArgumentArrayShape();
    const ValueKind kind = ResultKind(row);
    step.textResult = kind == ValueKind::Text;
    // Constant arguments get their slots here, before the result's slot is made.
    for (const Value& a : args) step.inputs.push_back(SlotOf(a, e.span));
    if (kind == ValueKind::Drawing) {
      // Each argument of a drawing has its own destination slot, in argument order;
      // CompileStatement relies on that order to pair slots with codes.
      for (size_t i = 0; i < args.size(); ++i) step.destinations.push_back(NewSlot(e.span));
      program->steps.push_back(std::move(step));
      return Value{ValueKind::Drawing, -1, false, 0, static_cast<int>(program->steps.size() - 1)};
    }
    step.out = NewSlot(e.span);
    const int out = step.out;
    program->steps.push_back(std::move(step));
    return Value{kind, out, false, 0};
  }

  Value CompileUnary(const Expr& e) {
    const Value v = Operand(*e.args[0], "an operand");
    CheckArithmetic(v, *e.args[0], e);
    // Folded at once: `-5` stays a constant, makes no step, and can still serve where a constant
    // is required, as in NumberedName.
    if (v.constant) return Value{ValueKind::Number, -1, true, ApplyUnary(e.op, v.number)};
    Step step;
    step.op = e.op == TokenKind::Not ? Step::Op::Not : Step::Op::Negate;
    step.binary = e.op;
    // A unary plus returns its operand unchanged, kind included, and the step prepared above is
    // dropped.
    if (e.op == TokenKind::Plus) return v;
    step.inputs.push_back(SlotOf(v, e.span));
    step.out = NewSlot(e.span);
    const int out = step.out;
    program->steps.push_back(std::move(step));
    return Value{v.kind, out, false, 0};
  }

  Value CompileBinary(const Expr& e) {
    const Value a = Operand(*e.args[0], "an operand");
    const Value b = Operand(*e.args[1], "an operand");
    CheckArithmetic(a, *e.args[0], e);
    CheckArithmetic(b, *e.args[1], e);
    // Only two constants fold. In `2*3+X` the product becomes the constant 6 and just the addition
    // makes a step.
    if (a.constant && b.constant) return Value{ValueKind::Number, -1, true, ApplyBinary(e.op, a.number, b.number)};
    Step step;
    step.op = Step::Op::Binary;
    step.binary = e.op;
    step.inputs = {SlotOf(a, e.span), SlotOf(b, e.span)};
    step.out = NewSlot(e.span);
    const int out = step.out;
    program->steps.push_back(std::move(step));
    // The result is a number only when both operands are; one series makes it a series.
    const bool number = a.kind == ValueKind::Number && b.kind == ValueKind::Number;
    return Value{number ? ValueKind::Number : ValueKind::Series, out, false, 0};
  }

  // Drawings were already refused by Operand, so text is the one kind left to reject here.
  void CheckArithmetic(const Value& v, const Expr& operand, const Expr& op) {
    if (v.kind == ValueKind::Text) {
      throw FormulaError(fmt::format("a text cannot be an operand of '{}'",
                                     source.substr(op.nameSpan.offset, op.nameSpan.length)),
                         operand.span);
    }
  }

  // `where` is the expression that needs the slot, for the error at the limit.
  int NewSlot(Span where) {
    // Every slot is made here, be it for a constant, a step's result or a drawing's destination,
    // so this one check bounds them all.
    if (static_cast<size_t>(program->slotCount) == kMaxSeries) {
      throw FormulaError(fmt::format("a formula has at most {} calls, operators and distinct numbers or texts",
                                     kMaxSeries),
                         where);
    }
    return program->slotCount++;
  }

  int SlotOf(const Value& v, Span where) {
    if (!v.constant) return v.slot;
    // Keyed by bit pattern, so equal numbers share a slot while 0 and -0 stay apart. A map keyed
    // by the double itself would merge those two, and a NaN key would break its ordering.
    const uint64_t bits = std::bit_cast<uint64_t>(v.number);
    auto [it, fresh] = numberSlots.try_emplace(bits, -1);
    if (fresh) {
      it->second = NewSlot(where);
      program->constants.push_back(Constant{it->second, false, v.number, {}});
    }
    return it->second;
  }

  int TextSlot(const std::string& text, Span where) {
    auto [it, fresh] = textSlots.try_emplace(text, -1);
    if (fresh) {
      it->second = NewSlot(where);
      program->constants.push_back(Constant{it->second, true, 0, text});
    }
    return it->second;
  }

  void Use(const std::string& key) { used.insert(key); }

  void Record(const std::string& name, double value) {
    // The first entry for a name wins, ignoring case, and later reads of the same parameter add
    // nothing.
    if (recorded.insert(Upper(name)).second) program->parameters.emplace_back(name, value);
  }

  void Warn(std::string message, Span where) { program->warnings.push_back(Warning{std::move(message), where}); }

  std::string_view source;
  std::unique_ptr<Program> program;
  std::map<std::string, std::vector<const host::Row*>> rows;      // by upper-case name
  std::map<std::string, std::vector<const host::Row*>> numbered;  // "NAME(k)" rows by NAME
  std::vector<std::string> names;                                 // distinct names, table order
  std::map<std::string, Value> symbols;                           // variables and output lines
  std::map<std::string, std::pair<std::string, double>> parameters;
  std::set<std::string> used;
  std::set<std::string> recorded;  // parameters listed, by upper-case name
  std::map<std::string, std::pair<std::string, Span>> unusedVariables;  // as written, where defined
  std::map<uint64_t, int> numberSlots;
  std::map<std::string, int> textSlots;
};

// In whole-series mode a value's area is free again after the last step that reads it, so a run
// needs as many areas as values live at once, not one per value: fewer pages to fault in and
// to keep in cache.
void Pack(Program& p) {
  const size_t slots = static_cast<size_t>(p.slotCount);
  std::vector<int> lastRead(slots, -1);
  std::vector<char> pinned(slots, 0), broadcast(slots, 0);
  // A text constant is pinned, so its area is kept for the whole run. A number constant is marked
  // broadcast and gets no area: its wholeArea stays -1.
  for (const Constant& c : p.constants) (c.isText ? pinned : broadcast)[static_cast<size_t>(c.slot)] = 1;
  for (const Output& o : p.outputs) {
    if (o.slot >= 0) pinned[static_cast<size_t>(o.slot)] = 1;
    for (int d : o.destinations) pinned[static_cast<size_t>(d)] = 1;
  }
  // Steps are visited in order and each read overwrites the one before, which leaves the index of
  // the last reader; -1 means no step reads the slot.
  for (size_t s = 0; s < p.steps.size(); ++s) {
    for (int in : p.steps[s].inputs) lastRead[static_cast<size_t>(in)] = static_cast<int>(s);
  }
  // If C and MA are library rows giving series, `D:MA(C,5)-MA(C,10)` uses 7 slots but 3 areas. The
  // first C takes area 0 and its MA area 1, which frees 0; the second C takes 0 and its MA area 2;
  // the subtraction then writes over area 2.
  p.wholeArea.assign(slots, -1);
  std::vector<int> spare;
  auto take = [&](int slot) {
    if (spare.empty()) {
      p.wholeArea[static_cast<size_t>(slot)] = p.wholeAreaCount++;
    } else {
      p.wholeArea[static_cast<size_t>(slot)] = spare.back();
      spare.pop_back();
    }
  };
  auto release = [&](int slot) {
    const auto i = static_cast<size_t>(slot);
    if (pinned[i] || broadcast[i] || p.wholeArea[i] < 0) return;
    spare.push_back(p.wholeArea[i]);
    // A call may read the same slot twice, as in F(X,X). Without this mark its area would enter
    // `spare` twice and later be handed to two live values.
    pinned[i] = 1;  // released once
  };
  for (const Constant& c : p.constants) {
    if (c.isText) take(c.slot);
  }
  for (size_t s = 0; s < p.steps.size(); ++s) {
    const Step& step = p.steps[s];
    // An operator works bar by bar, so it may write over an operand read for the last time: one
    // area fewer to stream through the cache. The right operand was computed later, so is warmer.
    if (step.op != Step::Op::Call) {
      for (auto in = step.inputs.rbegin(); in != step.inputs.rend(); ++in) {
        const auto i = static_cast<size_t>(*in);
        // An operand is overwritten only if this is its last read, it is not pinned, and it has an
        // area of its own; a number constant has none to give.
        if (lastRead[i] != static_cast<int>(s) || pinned[i] || broadcast[i] || p.wholeArea[i] < 0) continue;
        p.wholeArea[static_cast<size_t>(step.out)] = p.wholeArea[i];
        // Keeps the release below from putting the area into `spare` while the result still lives
        // in it.
        pinned[i] = 1;  // its area now belongs to the result
        break;
      }
    }
    // A routine's results take their areas before the arguments free theirs: a routine's output
    // never aliases its input.
    std::vector<int> written = step.destinations;
    if (step.out >= 0) written.push_back(step.out);
    for (int w : written) {
      // An operator's result that took over an operand's area already has one and is skipped.
      if (p.wholeArea[static_cast<size_t>(w)] < 0) take(w);
    }
    for (int in : step.inputs) {
      if (lastRead[static_cast<size_t>(in)] == static_cast<int>(s)) release(in);
    }
    for (int w : written) {
      // A result no step reads, such as that of an unused variable, gives its area back straight
      // after the step; outputs and drawing destinations are pinned and keep theirs.
      if (lastRead[static_cast<size_t>(w)] < 0) release(w);
    }
  }
}

}  // namespace

// Uses a fresh Compiler for each call, so nothing carries over between formulas. A fault in the
// formula throws FormulaError with its place in the text; a parameter the formula doesn't use
// throws std::invalid_argument.
std::unique_ptr<Program> CompileProgram(std::string_view source, const host::Library& library,
                                        const Parameters& parameters) {
  return Compiler(source, library, parameters).Run();
}

}  // namespace qorvex::formula
