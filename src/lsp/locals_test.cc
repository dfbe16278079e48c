#include "lsp/locals.h"

#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "lsp/document.h"
#include "support/annotated.h"
#include "support/test_document.h"

namespace vorel::lsp {
namespace {

using testing::test_document;
using testing::Annotated;

uint32_t type_for_label(std::string_view label) {
  switch (label[0]) {
    case 'v': return kLocalVariable;
    case 'p': return kLocalParameter;
    case 'r': return kLocalProperty;
    case 't': return kLocalTypeParameter;
  }
  ADD_FAILURE() << "label should start with v, p, r or t: " << label;
  return 0;
}

// Each ⟦label¦name⟧ is a declaration; each ‸label¦ marks a use of the name
// that follows it, which must resolve to that declaration (its definition
// span and, by the label's first letter, its local type), or to nothing for
// the label "-".
TEST(Locals, UsesResolveToTheDeclarationInScope) {
  const char* cases[] = {
      // parameter vs member of the same name
      "class A { int x; void f(int ⟦p¦x⟧) { g(‸p¦x); } void g() { ‸-¦x = 1; } }",
      // `int x = x;`: the initialiser still sees the member
      "class A { int x; void f() { int ⟦v¦x⟧ = ‸-¦x; g(‸v¦x); } }",
      // `this.x = x;` in a constructor
      "class A { int x; A(int ⟦p¦x⟧) { this.x = ‸p¦x; } }",
      // a local in a constructor body starts after its statement
      "class A { A() { int ⟦v¦n⟧ = ‸-¦n; ‸v¦n++; } }",
      // flow scoping: the binding lives on after the early exit
      "class A { void f(Object o) { if (!(o instanceof String ⟦v¦s⟧)) return; use(‸v¦s); } }",
      "class A { A(Object o) { if (o instanceof String ⟦v¦s⟧) {} use(‸v¦s); } }",
      // the for variable in condition, update and body, not after the loop
      "class A { void f() { for (int ⟦v¦i⟧ = 0; ‸v¦i < 9; ‸v¦i++) { g(‸v¦i); } g(‸-¦i); } }",
      // sibling blocks do not see each other's locals
      "class A { void f() { { int ⟦v¦y⟧ = 1; ‸v¦y++; } { ‸-¦y++; } } }",
      // old-style switch groups fall through
      "class A { void f(int k) { switch (k) { case 1: int ⟦v¦z⟧ = 1; case 2: ‸v¦z = 2; } ‸-¦z = 3; } }",
      // enhanced for and try-with-resources
      "class A { void f() { for (var ⟦v¦e⟧ : list) g(‸v¦e); g(‸-¦e); } }",
      "class A { void f() { try (var ⟦v¦r⟧ = open(); var ⟦v2¦q⟧ = ‸v¦r.sub()) { ‸v2¦q.x(); } ‸-¦r.x(); } }",
      // record pattern bindings, also one level down
      "class A { void f(Object o) { if (o instanceof P(int ⟦v¦a⟧, Q(var ⟦v2¦b⟧))) { g(‸v¦a, ‸v2¦b); } } }",
      // a switch rule's type pattern
      "class A { int f(Object o) { return switch (o) { case Integer ⟦v¦i⟧ -> ‸v¦i; default -> ‸-¦i; }; } }",
      // lambdas: bare, inferred and typed parameters; only inside the body
      "class A { void f() { run(⟦p¦v⟧ -> ‸p¦v + 1); g(‸-¦v); } }",
      "class A { void f() { run((⟦p¦a⟧, ⟦p2¦b⟧) -> ‸p¦a + ‸p2¦b); } }",
      "class A { void f() { run((int ⟦p¦k⟧) -> { return ‸p¦k; }); } }",
      // varargs parameters of methods and constructors
      "class A { void f(String... ⟦p¦rest⟧) { g(‸p¦rest); } A(int... ⟦p2¦xs⟧) { g(‸p2¦xs); } }",
      // catch parameters, only in the handler
      "class A { void f() { try {} catch (IOException | E ⟦p¦e⟧) { g(‸p¦e); } g(‸-¦e); } }",
      // record components are properties of the record body
      "record R(int ⟦r¦a⟧) { int twice() { return ‸r¦a * 2; } }",
      // type parameters of classes, interfaces, records, methods, constructors
      "class A<⟦t¦T⟧ extends Comparable<‸t¦T>> { ‸t¦T value; }",
      "interface I<⟦t¦E⟧> { ‸t¦E get(); } class B { ‸-¦E e; }",
      "record R<⟦t¦K⟧>(‸t¦K key) {}",
      "class A { <⟦t¦U⟧> ‸t¦U id(‸t¦U u) { return u; } ‸-¦U other; }",
      "class A { <⟦t¦W⟧> A(‸t¦W w) {} }",
      // an abstract method's parameters are in scope nowhere else
      "abstract class A { abstract void f(int q); void g() { ‸-¦q = 1; } }",
      // a for loop with an empty body still declares its variables
      "class A { void f() { for (int ⟦v¦i⟧ = 0; ‸v¦i < 9; ‸v¦i++); g(‸-¦i); } }",
      // a local of a method in an anonymous class shadows the enclosing one
      "class A { void f() { int ⟦v¦x⟧ = 1; r(new R() { void run() { int ⟦v2¦x⟧ = 2; g(‸v2¦x); } }); g(‸v¦x); } }",
  };
  for (const char* marked : cases) {
    SCOPED_TRACE(marked);
    Annotated src(marked);
    DocumentRef doc = test_document(src.code());
    auto table = build_locals(doc->tree, doc->text, support::never_cancelled());
    ASSERT_TRUE(table) << table.error().joined();
    for (const auto& use : src.points()) {
      std::string_view rest = std::string_view(src.code()).substr(use.start);
      std::string_view name = rest.substr(0, rest.find_first_not_of(
                                                 "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ"));
      SCOPED_TRACE("use of " + std::string(name) + " at " + std::to_string(use.start));
      const LocalDefinition* got = table->resolve(name, use.start);
      if (use.name == "-") {
        EXPECT_EQ(got, nullptr);
        continue;
      }
      ASSERT_NE(got, nullptr);
      const auto& want = src.range(use.name);
      EXPECT_EQ(got->definition.start_byte, want.start);
      EXPECT_EQ(got->definition.end_byte, want.end);
      EXPECT_EQ(got->local_type, type_for_label(use.name));
    }
    // A declaration always resolves to itself.
    for (const auto& def : src.ranges()) {
      std::string name = src.code().substr(def.start, def.end - def.start);
      const LocalDefinition* got = table->resolve(name, def.start);
      ASSERT_NE(got, nullptr) << name;
      EXPECT_EQ(got->definition.start_byte, def.start);
    }
  }
}

TEST(Locals, ScopeSpansFollowTheDeclarationKind) {
  struct Case {
    const char* marked;  // ⟦scope¦...⟧ is the expected scope of the only local
    const char* name;
  };
  const Case cases[] = {
      // block local: from the end of the statement to the end of the block
      {"class A { void f() { int x = 1;⟦scope¦ x++; }⟧ }", "x"},
      // the flow scope is the whole innermost block
      {"class A { void f(Object o) ⟦scope¦{ if (o instanceof String s) {} }⟧ }", "s"},
      // a for variable: after the init declaration up to the end of the body
      {"class A { void g() { for (int i = 0;⟦scope¦ i < 2; i++) {}⟧ } }", "i"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.marked);
    Annotated src(c.marked);
    DocumentRef doc = test_document(src.code());
    auto table = build_locals(doc->tree, doc->text, support::never_cancelled());
    ASSERT_TRUE(table) << table.error().joined();
    auto defs = table->definitions(c.name);
    ASSERT_EQ(defs.size(), 1u);
    EXPECT_EQ(defs[0].scope.start_byte, src.range("scope").start);
    EXPECT_EQ(defs[0].scope.end_byte, src.range("scope").end);
  }
}

TEST(Locals, KeepsTheDeclaredTypeNode) {
  struct Case {
    const char* code;
    const char* name;
    const char* type;  // nullptr: no type node
  };
  const Case cases[] = {
      {"class A { void f() { int n = 1; } }", "n", "int"},
      {"class A { void f() { var list = new ArrayList<String>(); } }", "list", "var"},
      {"class A { void f(Map<String, Integer> m) {} }", "m", "Map<String, Integer>"},
      {"class A { void f(String... rest) {} }", "rest", "String"},
      {"class A { void f() { try {} catch (IOException | E e) {} } }", "e", "IOException | E"},
      {"class A { void f() { run(v -> v); } }", "v", nullptr},
      {"class A<T> {}", "T", nullptr},
      {"class A { boolean f(Object o) { return o instanceof String s; } }", "s", "String"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.code);
    DocumentRef doc = test_document(c.code);
    auto table = build_locals(doc->tree, doc->text, support::never_cancelled());
    ASSERT_TRUE(table) << table.error().joined();
    auto defs = table->definitions(c.name);
    ASSERT_EQ(defs.size(), 1u);
    auto type = local_type_text(defs[0], doc->text);
    if (c.type == nullptr) {
      EXPECT_FALSE(type.has_value()) << *type;
    } else {
      EXPECT_EQ(type.value_or("<none>"), c.type);
    }
  }
}

TEST(Locals, NamesAreExactBytes) {
  DocumentRef doc = test_document("class A { void f(int größe, int Größe) { g(größe); } }");
  auto table = build_locals(doc->tree, doc->text, support::never_cancelled());
  ASSERT_TRUE(table) << table.error().joined();
  EXPECT_EQ(table->name_count(), 2u);
  uint32_t use = static_cast<uint32_t>(doc->text.rfind("größe"));
  const LocalDefinition* got = table->resolve("größe", use);
  ASSERT_NE(got, nullptr);
  EXPECT_EQ(got->definition.start_byte, doc->text.find("größe"));
  EXPECT_EQ(table->resolve("grösse", use), nullptr);
}

TEST(Locals, CancelledBuildFails) {
  DocumentRef doc = test_document("class A { void f(int x) { int y = x; } }");
  support::CancelFlag cancel{true};
  auto table = build_locals(doc->tree, doc->text, cancel);
  ASSERT_FALSE(table);
  EXPECT_EQ(table.error().message(), "cancelled");
}

}  // namespace
}  // namespace vorel::lsp
