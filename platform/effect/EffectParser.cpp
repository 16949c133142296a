/*
 * Parses the effect subset into a Description: numeric and texture parameters, samplers built from
 * sampler_state blocks, asm shaders assembled with D3DXAssembleShader, and techniques whose passes
 * are lists of state, texture, sampler, constant and shader assignments. ParseEffect trims the
 * input and runs a Parser, which pulls tokens from the Lexer one at a time and dispatches on the
 * leading keyword. References are resolved to vector indices while parsing, so a name must be
 * declared before a pass or sampler uses it. Every error is thrown as a ParseFailure and caught
 * only in ParseEffect, which turns it into "line N: reason" and empties the output.
 */
#include "platform/effect/EffectParser.h"

#include <d3dx9.h>

#include <cctype>
#include <cmath>
#include <cstring>
#include <unordered_map>
#include <unordered_set>

#include "platform/effect/EffectLexer.h"
#include "platform/effect/EffectStates.h"

namespace effect {
namespace {

// Sources larger than this are not effect files; refusing them bounds the work.
constexpr size_t kMaxSourceBytes = 4u << 20;
// Highest sampler stage accepted in Sampler[i], Texture[i] and sampler-state indices, so such an
// index runs from 0 to 15.
constexpr DWORD kMaxStage = 15;
// Highest constant register index: a parameter bound to a constant must fit in registers 0 to 255,
// and a matrix takes four of them.
constexpr DWORD kMaxConstantRegister = 255;
// Braces of an initialiser nest at most this deep ({{a, b}, {c, d}} is two); a source
// of thousands of '{' must fail, not exhaust the stack.
constexpr int kMaxInitialiserDepth = 4;

// Holds the one Lexer and the output Description for a single parse; its name indexes live only as
// long as that parse.
class Parser {
 public:
  // out is written in place; ParseEffect has already reset it and resets it again if Run throws.
  Parser(const char* text, size_t size, Description* out) : m_Lex(text, size), m_Out(out) {}

  // Top level: stray semicolons are skipped, 'technique' and 'sampler'/'sampler2D' have their own
  // parsers, and any other identifier is handed to ParseParameter, which rejects words that are
  // not a known type. Each branch consumes its whole declaration, so the loop only ever sees the
  // start of the next one.
  void Run() {
    while (true) {
      const Token& t = m_Lex.Peek();
      if (t.type == TokenType::End) break;
      if (IsPunct(t, ";")) {
        m_Lex.Next();
        continue;
      }
      if (t.type != TokenType::Ident) Fail(t, "unexpected " + Describe(t));
      if (Equals(t.text, "technique")) {
        ParseTechnique();
      } else if (Equals(t.text, "sampler") || Equals(t.text, "sampler2D")) {
        ParseSampler();
      } else {
        ParseParameter();
      }
    }
  }

 private:
  // Every error leaves through here. Callers write nothing after a Fail because it never returns,
  // and the line thrown is that of the token blamed, not the lexer's current line.
  [[noreturn]] void Fail(const Token& at, const std::string& message) {
    throw ParseFailure{at.line, message};
  }

  // Punctuation is compared exactly, unlike identifiers, which go through the case-blind Equals.
  static bool IsPunct(const Token& t, const char* p) {
    return t.type == TokenType::Punct && t.text == p;
  }

  // Consumes the next token whatever it is, so a mismatch is reported at that token's line.
  void Expect(const char* punct) {
    Token t = m_Lex.Next();
    if (!IsPunct(t, punct)) Fail(t, std::string("expected '") + punct + "' but found " + Describe(t));
  }

  Token ExpectIdent(const char* what) {
    Token t = m_Lex.Next();
    if (t.type != TokenType::Ident) Fail(t, std::string("expected ") + what + " but found " + Describe(t));
    return t;
  }

  // Names are looked up in indexes, so that a source of many declarations costs no more
  // than its length.
  bool NameTaken(const std::string& name) const {
    // Parameters and samplers share one namespace, so a sampler may not reuse a parameter's name
    // or the other way round; technique names are checked separately. Unlike keywords, these names
    // are matched with case.
    return m_ParamIndex.count(name) != 0 || m_SamplerIndex.count(name) != 0;
  }

  // Returns the position in the output vector, or -1 when the name was never declared.
  static int Lookup(const std::unordered_map<std::string, int>& index, const std::string& name) {
    const auto found = index.find(name);
    return found == index.end() ? -1 : found->second;
  }

  int FindParam(const std::string& name) const { return Lookup(m_ParamIndex, name); }
  int FindSampler(const std::string& name) const { return Lookup(m_SamplerIndex, name); }

  // Skips an annotation block "< type name = value; ... >" when one follows.
  void SkipAnnotations() {
    // Values are not interpreted: every token up to the ';' is dropped, so a string, a number or a
    // list all pass. Only an empty value, a missing ';' or an unclosed block fail, and an unclosed
    // block is reported at the '<' line.
    if (!IsPunct(m_Lex.Peek(), "<")) return;
    const Token open = m_Lex.Next();
    while (true) {
      const Token t = m_Lex.Next();
      if (IsPunct(t, ">")) return;
      if (t.type == TokenType::End) Fail(open, "annotation is not closed with '>'");
      if (t.type != TokenType::Ident) Fail(t, "expected an annotation type but found " + Describe(t));
      ExpectIdent("an annotation name");
      Expect("=");
      int values = 0;
      while (true) {
        const Token v = m_Lex.Next();
        if (IsPunct(v, ";")) break;
        if (v.type == TokenType::End || IsPunct(v, ">"))
          Fail(v, "annotation value is not ended with ';'");
        ++values;
      }
      if (values == 0) Fail(t, "annotation has no value");
    }
  }

  // A signed number (a '-' may precede it).
  double ParseNumber() {
    // A '-' arrives as its own punctuation token, so '-2' is two tokens and is negated here. The
    // words true and false stand for 1 and 0.
    Token t = m_Lex.Next();
    bool negative = false;
    if (IsPunct(t, "-")) {
      negative = true;
      t = m_Lex.Next();
    }
    if (t.type == TokenType::Ident && (Equals(t.text, "true") || Equals(t.text, "false")))
      return Equals(t.text, "true") ? 1.0 : 0.0;
    if (t.type != TokenType::Number) Fail(t, "expected a number but found " + Describe(t));
    return negative ? -t.number : t.number;
  }

  // Numbers of an initialiser: a scalar, {a, b, ...} (nested braces flatten), or
  // floatN(a, b, ...).
  void ParseNumberList(std::vector<double>* values, int depth = 0) {
    // Each call appends at least one number. Nested braces recurse one level deeper into the same
    // flat vector, so {{1, 2}, {3, 4}} yields 1, 2, 3, 4.
    const Token& t = m_Lex.Peek();
    if (IsPunct(t, "{")) {
      // depth counts the braces already open, so the fifth nested '{' fails, which bounds the
      // recursion whatever the input.
      if (depth == kMaxInitialiserDepth) Fail(t, "initialiser braces nest too deep");
      m_Lex.Next();
      if (IsPunct(m_Lex.Peek(), "}")) Fail(m_Lex.Peek(), "empty initialiser");
      while (true) {
        ParseNumberList(values, depth + 1);
        // Checked after each element so a long list stops at its 17th value instead of growing; 16
        // is the size of a float4x4.
        if (values->size() > 16) Fail(t, "too many values in initialiser");
        const Token sep = m_Lex.Next();
        if (IsPunct(sep, "}")) break;
        if (!IsPunct(sep, ",")) Fail(sep, "expected ',' or '}' but found " + Describe(sep));
        // A ',' directly before '}' is accepted, so {1, 2,} gives the same values as {1, 2}.
        if (IsPunct(m_Lex.Peek(), "}")) {  // a trailing comma
          m_Lex.Next();
          break;
        }
      }
      return;
    }
    // Any identifier other than true or false is read as a constructor such as float3(1, 2, 3).
    // Its values go straight into the list; their count is checked only against the parameter's
    // type in ParseParameter.
    if (t.type == TokenType::Ident && !Equals(t.text, "true") && !Equals(t.text, "false")) {
      const Token type = m_Lex.Next();
      if (!Equals(type.text, "float") && !Equals(type.text, "float2") && !Equals(type.text, "float3") &&
          !Equals(type.text, "float4") && !Equals(type.text, "float4x4"))
        Fail(type, "'" + type.text + "' is outside the effect subset in an initialiser");
      Expect("(");
      while (true) {
        values->push_back(ParseNumber());
        if (values->size() > 16) Fail(type, "too many values in initialiser");
        const Token sep = m_Lex.Next();
        if (IsPunct(sep, ")")) break;
        if (!IsPunct(sep, ",")) Fail(sep, "expected ',' or ')' but found " + Describe(sep));
      }
      return;
    }
    // A bare scalar, possibly negative, or true/false.
    values->push_back(ParseNumber());
  }

  // Handles '[row_major|column_major] type name [: semantic] [<annotations>] [= initialiser];' and
  // appends one Param. The name is indexed only once the closing ';' has been read.
  void ParseParameter() {
    Token type = m_Lex.Next();
    bool rowMajor = false, majorGiven = false;
    if (Equals(type.text, "row_major") || Equals(type.text, "column_major")) {
      rowMajor = Equals(type.text, "row_major");
      majorGiven = true;
      type = ExpectIdent("a type");
    }
    Param p;
    p.line = type.line;
    if (Equals(type.text, "float") || Equals(type.text, "float1")) p.type = ParamType::Float;
    else if (Equals(type.text, "float2")) p.type = ParamType::Float2;
    else if (Equals(type.text, "float3")) p.type = ParamType::Float3;
    else if (Equals(type.text, "float4")) p.type = ParamType::Float4;
    else if (Equals(type.text, "float4x4") || Equals(type.text, "matrix")) p.type = ParamType::Float4x4;
    else if (Equals(type.text, "texture") || Equals(type.text, "texture2D")) p.type = ParamType::Texture;
    else if (Equals(type.text, "static") || Equals(type.text, "uniform") || Equals(type.text, "shared") ||
             Equals(type.text, "const") || Equals(type.text, "extern") || Equals(type.text, "volatile"))
      Fail(type, "qualifier '" + type.text + "' is outside the effect subset");
    else
      Fail(type, "'" + type.text + "' is outside the effect subset (expected a parameter, sampler or technique)");
    // The ordering keyword matters only for matrices, whose register layout ConstantData picks
    // from rowMajor.
    if (majorGiven && p.type != ParamType::Float4x4) Fail(type, "row_major/column_major need float4x4");
    p.rowMajor = rowMajor;

    const Token name = ExpectIdent("a parameter name");
    // A '(' after the name would start a function and '[' an array, neither of which the
    // Description can hold.
    if (IsPunct(m_Lex.Peek(), "("))
      Fail(m_Lex.Peek(), "HLSL functions are outside the effect subset (write shaders as asm blocks)");
    if (IsPunct(m_Lex.Peek(), "[")) Fail(m_Lex.Peek(), "parameter arrays are outside the effect subset");
    if (NameTaken(name.text)) Fail(name, "'" + name.text + "' is declared twice");
    p.name = name.text;

    // The semantic is read and discarded; only a register binding is refused.
    if (IsPunct(m_Lex.Peek(), ":")) {
      m_Lex.Next();
      const Token semantic = ExpectIdent("a semantic");
      if (Equals(semantic.text, "register")) Fail(semantic, "register bindings are outside the effect subset");
    }
    SkipAnnotations();
    if (IsPunct(m_Lex.Peek(), "=")) {
      const Token eq = m_Lex.Next();
      if (p.type == ParamType::Texture) Fail(eq, "a texture parameter takes no initialiser");
      std::vector<double> values;
      ParseNumberList(&values);
      // n is 16 for a matrix and otherwise one more than the type's enum value, the same count
      // ConstantData copies. One value fills all n slots, and exactly n values fill them in order.
      // For a matrix, {2} sets all 16 entries to 2, while four values fail with "needs 16 values,
      // the initialiser has 4".
      const size_t n = p.type == ParamType::Float4x4 ? 16 : size_t(int(p.type) + 1);
      if (values.size() == 1) {
        for (size_t i = 0; i < n; ++i) p.value[i] = float(values[0]);
      } else if (values.size() == n) {
        for (size_t i = 0; i < n; ++i) p.value[i] = float(values[i]);
      } else {
        Fail(eq, "'" + p.name + "' needs " + std::to_string(n) + " values, the initialiser has " +
                     std::to_string(values.size()));
      }
    }
    Expect(";");
    m_ParamIndex.emplace(p.name, int(m_Out->params.size()));
    m_Out->params.push_back(std::move(p));
  }

  // "<name>" or "(name)": a reference to a parameter or sampler.
  Token ParseReference() {
    // The closing mark must match the opening one: <name> and (name) pass, while <name) fails at
    // the ')'.
    const Token open = m_Lex.Next();
    const char* close = IsPunct(open, "<") ? ">" : IsPunct(open, "(") ? ")" : nullptr;
    if (!close) Fail(open, "expected <name> or (name) but found " + Describe(open));
    const Token name = ExpectIdent("a name");
    Expect(close);
    return name;
  }

  // Returns a parameter index, or -1 for the keyword null, which later binds no texture.
  int ParseTextureReference() {
    const Token& t = m_Lex.Peek();
    if (t.type == TokenType::Ident && Equals(t.text, "null")) {
      m_Lex.Next();
      return -1;
    }
    const Token name = ParseReference();
    const int index = FindParam(name.text);
    if (index < 0) Fail(name, "unknown texture parameter '" + name.text + "'");
    if (m_Out->params[index].type != ParamType::Texture)
      Fail(name, "'" + name.text + "' is not a texture parameter");
    return index;
  }

  // Returns the DWORD later passed to the device's Set*State call. Parameter references are
  // refused, so every state value is fixed at parse time.
  DWORD ParseStateValue(const StateInfo& info) {
    const Token& first = m_Lex.Peek();
    if (IsPunct(first, "<") || IsPunct(first, "("))
      Fail(first, "parameter references for '" + std::string(info.name) + "' are outside the effect subset");
    if (info.value == ValueKind::Float) {
      // Float-valued states travel as the bits of a 32-bit float, so 1.0 becomes 0x3F800000.
      const float f = float(ParseNumber());
      DWORD bits;
      memcpy(&bits, &f, sizeof bits);
      return bits;
    }
    // Other states accept named values and whole numbers joined by '|', all ORed together, so '1 |
    // 2 | 4' gives 7.
    DWORD result = 0;
    while (true) {
      Token t = m_Lex.Peek();
      if (t.type == TokenType::Ident) {
        m_Lex.Next();
        DWORD v = 0;
        if (!FindStateValue(info.value, t.text, &v))
          Fail(t, "'" + t.text + "' is not a value of " + info.name);
        result |= v;
      } else {
        const double d = ParseNumber();
        // The range admits both signed and unsigned 32-bit values. Negative ones go through LONG,
        // so -1 is stored as 0xFFFFFFFF.
        if (d != std::floor(d) || d < -2147483648.0 || d > 4294967295.0)
          Fail(t, std::string(info.name) + " needs a whole number");
        result |= d < 0 ? DWORD(LONG(d)) : DWORD(d);
      }
      if (!IsPunct(m_Lex.Peek(), "|")) break;
      m_Lex.Next();
    }
    return result;
  }

  // Handles 'sampler name [<annotations>] = sampler_state { State = value; ... };'. Texture takes
  // a parameter reference or null. Every other entry must be a sampler-kind state, kept in source
  // order so it is applied in that order.
  void ParseSampler() {
    m_Lex.Next();  // sampler / sampler2D
    const Token name = ExpectIdent("a sampler name");
    if (NameTaken(name.text)) Fail(name, "'" + name.text + "' is declared twice");
    Sampler s;
    s.name = name.text;
    SkipAnnotations();
    Expect("=");
    const Token kw = ExpectIdent("sampler_state");
    if (!Equals(kw.text, "sampler_state")) Fail(kw, "a sampler must be initialised with sampler_state { ... }");
    Expect("{");
    while (true) {
      const Token t = m_Lex.Next();
      if (IsPunct(t, "}")) break;
      if (t.type != TokenType::Ident) Fail(t, "expected a sampler state but found " + Describe(t));
      Expect("=");
      if (Equals(t.text, "Texture")) {
        s.texture = ParseTextureReference();
      } else {
        const StateInfo* info = FindState(t.text);
        if (!info || info->kind != StateKind::Sampler)
          Fail(t, "'" + t.text + "' is not a sampler state of the effect subset");
        s.states.push_back({info->state, ParseStateValue(*info)});
      }
      Expect(";");
    }
    Expect(";");
    m_SamplerIndex.emplace(s.name, int(m_Out->samplers.size()));
    m_Out->samplers.push_back(std::move(s));
  }

  // The assembler numbers lines from the start of the asm block ("Line 2: ..."); the
  // messages are rewritten with the effect file's own line numbers, and *first gets the
  // first line named.
  static std::string ToSourceLines(const std::string& messages, int blockLine, int* first) {
    std::string out;
    bool found = false;
    size_t i = 0;
    while (i < messages.size()) {
      if (messages.compare(i, 5, "Line ") == 0 && i + 5 < messages.size() &&
          std::isdigit(static_cast<unsigned char>(messages[i + 5]))) {
        size_t j = i + 5;
        long n = 0;
        while (j < messages.size() && std::isdigit(static_cast<unsigned char>(messages[j])) && n < 1000000)
          n = n * 10 + (messages[j++] - '0');
        const int absolute = blockLine + int(n) - 1;
        if (!found) {
          *first = absolute;
          found = true;
        }
        out += "line " + std::to_string(absolute);
        i = j;
      } else {
        out += messages[i++];
      }
    }
    return out;
  }

  // Returns an index into the shaders vector, or -1 for null/NULL, which unbinds the shader. The
  // asm body is taken raw from the lexer and assembled here, so assembler errors surface as parse
  // errors.
  int ParseShader(bool pixel) {
    const Token kw = m_Lex.Next();
    if (kw.type == TokenType::Ident && (Equals(kw.text, "null") || Equals(kw.text, "NULL"))) return -1;
    if (kw.type == TokenType::Ident && Equals(kw.text, "compile"))
      Fail(kw, "compiled HLSL shaders are outside the effect subset (write shaders as asm blocks)");
    if (kw.type != TokenType::Ident || !Equals(kw.text, "asm"))
      Fail(kw, "expected asm { ... } or null but found " + Describe(kw));
    Expect("{");
    int line = 0;
    const std::string body = m_Lex.RawBlock(&line);

    ID3DXBuffer* code = nullptr;
    ID3DXBuffer* messages = nullptr;
    // No macros, include handler or flags, so the body must assemble on its own.
    const HRESULT hr = D3DXAssembleShader(body.data(), UINT(body.size()), nullptr, nullptr, 0, &code, &messages);
    std::string detail;
    if (messages) {
      detail.assign(static_cast<const char*>(messages->GetBufferPointer()), messages->GetBufferSize());
      // Trailing NULs and line breaks are trimmed so the message can follow "shader does not
      // assemble: " on one line.
      while (!detail.empty() && (detail.back() == '\0' || detail.back() == '\n' || detail.back() == '\r'))
        detail.pop_back();
      messages->Release();
    }
    if (FAILED(hr) || !code) {
      if (code) code->Release();
      // When the messages name no line, the failure is reported at the block's line.
      int failing = line;
      detail = ToSourceLines(detail, line, &failing);
      throw ParseFailure{failing, "shader does not assemble" + (detail.empty() ? std::string() : ": " + detail)};
    }
    Shader sh;
    sh.pixel = pixel;
    sh.line = line;
    // Any partial trailing word is dropped by the integer division.
    const DWORD words = code->GetBufferSize() / sizeof(DWORD);
    const DWORD* p = static_cast<const DWORD*>(code->GetBufferPointer());
    sh.code.assign(p, p + words);
    code->Release();
    sh.version = sh.code.empty() ? 0 : sh.code[0];
    // The first word of assembled code is the version token, whose high word is 0xFFFF for pixel
    // and 0xFFFE for vertex shaders. An empty buffer gives 0, which matches neither and so fails.
    const bool isPixel = (sh.version & 0xFFFF0000u) == 0xFFFF0000u;
    const bool isVertex = (sh.version & 0xFFFF0000u) == 0xFFFE0000u;
    if (pixel && !isPixel) throw ParseFailure{line, "PixelShader needs a ps_ shader"};
    if (!pixel && !isVertex) throw ParseFailure{line, "VertexShader needs a vs_ shader"};
    m_Out->shaders.push_back(std::move(sh));
    return int(m_Out->shaders.size() - 1);
  }

  // Reads '[n]', where n must be a whole number from 0 to max; the lexer's integral flag decides
  // what counts as whole.
  DWORD ParseIndex(const Token& name, DWORD max) {
    Expect("[");
    const Token t = m_Lex.Next();
    if (t.type != TokenType::Number || !t.integral || t.number < 0 || t.number > max)
      Fail(t, name.text + "[...] needs an index from 0 to " + std::to_string(max));
    Expect("]");
    return DWORD(t.number);
  }

  // Parses one 'Name[index] = value;' after its name has been taken. The '[' is only peeked, so
  // needIndex and noIndex decide whether an index is allowed before anything more is read.
  void ParseAssignment(Pass* pass, const Token& name) {
    const bool indexed = IsPunct(m_Lex.Peek(), "[");
    Assignment a;
    auto needIndex = [&](DWORD max) {
      if (!indexed) Fail(name, name.text + " needs a stage or register index, as in " + name.text + "[0]");
      a.index = ParseIndex(name, max);
    };
    auto noIndex = [&]() {
      if (indexed) Fail(name, name.text + " takes no index");
    };

    if (Equals(name.text, "VertexShader") || Equals(name.text, "PixelShader")) {
      noIndex();
      Expect("=");
      const bool pixel = Equals(name.text, "PixelShader");
      a.kind = pixel ? AssignKind::PixelShader : AssignKind::VertexShader;
      a.ref = ParseShader(pixel);
    } else if (Equals(name.text, "Sampler")) {
      needIndex(kMaxStage);
      Expect("=");
      const Token ref = ParseReference();
      a.kind = AssignKind::SamplerBind;
      a.ref = FindSampler(ref.text);
      if (a.ref < 0) Fail(ref, "unknown sampler '" + ref.text + "'");
    } else if (Equals(name.text, "Texture")) {
      needIndex(kMaxStage);
      Expect("=");
      a.kind = AssignKind::TextureBind;
      a.ref = ParseTextureReference();
    } else if (Equals(name.text, "VertexShaderConstantF") || Equals(name.text, "PixelShaderConstantF")) {
      needIndex(kMaxConstantRegister);
      Expect("=");
      const Token ref = ParseReference();
      a.kind = Equals(name.text, "PixelShaderConstantF") ? AssignKind::PixelConstant : AssignKind::VertexConstant;
      a.ref = FindParam(ref.text);
      if (a.ref < 0) Fail(ref, "unknown parameter '" + ref.text + "'");
      const ParamType type = m_Out->params[a.ref].type;
      if (type == ParamType::Texture) Fail(ref, "'" + ref.text + "' is a texture, not a number");
      // A matrix takes four registers, so VertexShaderConstantF[252] fits (252 + 4 = 256) but
      // [253] fails.
      if (a.index + RegisterCount(type) > kMaxConstantRegister + 1)
        Fail(ref, "'" + ref.text + "' does not fit below register " + std::to_string(kMaxConstantRegister + 1));
    } else {
      const StateInfo* info = FindState(name.text);
      if (!info) Fail(name, "'" + name.text + "' is not a state of the effect subset");
      switch (info->kind) {
        case StateKind::Render:
          noIndex();
          a.kind = AssignKind::RenderState;
          break;
        case StateKind::Sampler:
          needIndex(kMaxStage);
          a.kind = AssignKind::SamplerState;
          break;
        case StateKind::TextureStage:
          // Texture stage states accept stages 0 to 7, fewer than sampler states.
          needIndex(7);
          a.kind = AssignKind::StageState;
          break;
      }
      Expect("=");
      a.state = info->state;
      a.value = ParseStateValue(*info);
    }
    Expect(";");
    pass->assignments.push_back(a);
  }

  // Handles 'technique [name] [<annotations>] { pass [name] [<annotations>] { assignments } ...
  // }'. Unnamed techniques and passes are allowed and never clash, and a repeated technique name
  // is reported at the token after it.
  void ParseTechnique() {
    m_Lex.Next();  // technique
    Technique tech;
    if (m_Lex.Peek().type == TokenType::Ident) tech.name = m_Lex.Next().text;
    if (!tech.name.empty() && !m_TechniqueNames.insert(tech.name).second)
      Fail(m_Lex.Peek(), "technique '" + tech.name + "' is declared twice");
    SkipAnnotations();
    Expect("{");
    while (true) {
      const Token t = m_Lex.Next();
      if (IsPunct(t, "}")) break;
      if (t.type != TokenType::Ident || !Equals(t.text, "pass"))
        Fail(t, "expected 'pass' or '}' but found " + Describe(t));
      Pass pass;
      if (m_Lex.Peek().type == TokenType::Ident) pass.name = m_Lex.Next().text;
      SkipAnnotations();
      Expect("{");
      while (true) {
        const Token a = m_Lex.Next();
        if (IsPunct(a, "}")) break;
        if (a.type != TokenType::Ident) Fail(a, "expected a state assignment but found " + Describe(a));
        ParseAssignment(&pass, a);
      }
      tech.passes.push_back(std::move(pass));
    }
    m_Out->techniques.push_back(std::move(tech));
  }

  Lexer m_Lex;
  Description* m_Out;
  // Maps a name to its position in m_Out->params, filled as each declaration completes.
  std::unordered_map<std::string, int> m_ParamIndex;
  std::unordered_map<std::string, int> m_SamplerIndex;
  std::unordered_set<std::string> m_TechniqueNames;
};

}  // namespace

// Number of four-float constant registers a parameter occupies: four for a matrix, none for a
// texture, one for any vector.
UINT RegisterCount(ParamType type) {
  switch (type) {
    case ParamType::Float4x4: return 4;
    case ParamType::Texture: return 0;
    default: return 1;
  }
}

// Starts by resetting *out and *error, so neither holds a stale result after a failure; error may
// be null.
bool ParseEffect(const char* text, size_t size, Description* out, std::string* error) {
  *out = Description();
  if (error) error->clear();
  if (!text) size = 0;
  // Resources are often padded with NULs; the text ends at the first one.
  // Only as far as the size limit: a buffer that holds no NUL may be much longer.
  size_t length = 0;
  while (length < size && length <= kMaxSourceBytes && text[length] != '\0') ++length;
  // The scan above stops one byte past the limit, so a source that reaches it without a NUL lands
  // here without reading further.
  if (length > kMaxSourceBytes) {
    if (error) *error = "line 1: effect source is larger than 4 MB";
    return false;
  }
  // A UTF-8 byte order mark is skipped so it never reaches the lexer.
  size_t start = 0;
  if (length >= 3 && static_cast<unsigned char>(text[0]) == 0xEF &&
      static_cast<unsigned char>(text[1]) == 0xBB && static_cast<unsigned char>(text[2]) == 0xBF)
    start = 3;
  try {
    Parser parser(text + start, length - start, out);
    parser.Run();
  } catch (const ParseFailure& f) {
    if (error) *error = "line " + std::to_string(f.line) + ": " + f.message;
    *out = Description();
    return false;
  }
  if (out->techniques.empty()) {
    if (error) *error = "line 1: the effect has no technique";
    return false;
  }
  return true;
}

}  // namespace effect
