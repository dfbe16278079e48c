; The rule catalogue. Pattern i is row i of the rule table: the #set!
; properties below are the only place where a rule's name, messages, severity
; and fix are written down.
;
; Capture ids follow first appearance, and code relies on them:
;   error 0, context 1, _node1 2, _node2 3, _modifiers 4, _type 5, _array 6,
;   visible 7, _block 8, _params 9.
; Captures starting with "_" only feed predicates. Keep the first use of each
; capture in that order when editing.
;
; Patterns start at the most specific node that decides them (the escape,
; the declaration, the import), so the cursor adds few states per node.
;
; The engine runs this query only on the nodes where some pattern can begin
; (support/anchors.cc), which it reads from each pattern's first node. A
; pattern may say what a text must hold for it to match; in texts without it
; the pattern's first nodes are not run (support/diagnostics_query.cc):
;   prefilter.needle "s"              the text contains "s"
;   prefilter.trait "non_ascii"       the text has a byte above 0x7F
;   prefilter.trait "static_import"   the tree has an `import static`
; They pay for patterns that begin at a frequent node, such as an identifier.
; Every pattern begins at one node, with no field or anchor on it: a run on
; that node alone sees neither its parent nor its siblings.

; 0
((ERROR) @error
  (#set! diagnostic.name "syntax-error")
  (#set! diagnostic.title "Syntax error")
  (#set! diagnostic.help "Suppressed any further diagnostics for this file")
  (#set! diagnostic.severity "error"))

; 1
((MISSING) @error
  (#set! diagnostic.name "syntax-missing")
  (#set! diagnostic.title "Missing `{node.kind}`")
  (#set! diagnostic.help "Suppressed any further diagnostics for this file")
  (#set! diagnostic.severity "error"))

; 2: white space other than space, CR and LF written raw inside a literal.
([(character_literal) (string_fragment) (multiline_string_fragment)] @error
  (#match? @error "[\\s&&[^\\u0020\\r\\n]]")
  (#set! diagnostic.name "literal-special-space")
  (#set! diagnostic.title "Literal contains unescaped special whitespace")
  (#set! diagnostic.help "Escape the special whitespace: only `0x20` may appear in literals")
  (#set! diagnostic.severity "hint")
  (#set! diagnostic.fix.kind "escape_whitespace"))

; 3-18: octal and Unicode escapes of characters that have a special escape.
((escape_sequence) @error
  (#any-of? @error "\\010" "\\10")
  (#set! diagnostic.name "octal-backspace")
  (#set! diagnostic.title "Octal backspace escape: `{node.text}`")
  (#set! diagnostic.help "Replace `{node.text}` with special escape `\\b`")
  (#set! diagnostic.label "Backspace")
  (#set! diagnostic.severity "hint")
  (#set! diagnostic.fix.kind "static")
  (#set! diagnostic.fix.arg "\\b"))

((escape_sequence) @error
  (#eq? @error "\\u0008")
  (#set! diagnostic.name "hex-backspace")
  (#set! diagnostic.title "Hexadecimal backspace escape: `{node.text}`")
  (#set! diagnostic.help "Replace `{node.text}` with special escape `\\b`")
  (#set! diagnostic.label "Backspace")
  (#set! diagnostic.severity "hint")
  (#set! diagnostic.fix.kind "static")
  (#set! diagnostic.fix.arg "\\b"))

((escape_sequence) @error
  (#any-of? @error "\\011" "\\11")
  (#set! diagnostic.name "octal-tab")
  (#set! diagnostic.title "Octal tab escape: `{node.text}`")
  (#set! diagnostic.help "Replace `{node.text}` with special escape `\\t`")
  (#set! diagnostic.label "Tab")
  (#set! diagnostic.severity "hint")
  (#set! diagnostic.fix.kind "static")
  (#set! diagnostic.fix.arg "\\t"))

((escape_sequence) @error
  (#eq? @error "\\u0009")
  (#set! diagnostic.name "hex-tab")
  (#set! diagnostic.title "Hexadecimal tab escape: `{node.text}`")
  (#set! diagnostic.help "Replace `{node.text}` with special escape `\\t`")
  (#set! diagnostic.label "Tab")
  (#set! diagnostic.severity "hint")
  (#set! diagnostic.fix.kind "static")
  (#set! diagnostic.fix.arg "\\t"))

((escape_sequence) @error
  (#any-of? @error "\\012" "\\12")
  (#set! diagnostic.name "octal-newline")
  (#set! diagnostic.title "Octal newline escape: `{node.text}`")
  (#set! diagnostic.help "Replace `{node.text}` with special escape `\\n`")
  (#set! diagnostic.label "Newline")
  (#set! diagnostic.severity "hint")
  (#set! diagnostic.fix.kind "static")
  (#set! diagnostic.fix.arg "\\n"))

((escape_sequence) @error
  (#any-of? @error "\\u000a" "\\u000A")
  (#set! diagnostic.name "hex-newline")
  (#set! diagnostic.title "Hexadecimal newline escape: `{node.text}`")
  (#set! diagnostic.help "Replace `{node.text}` with special escape `\\n`")
  (#set! diagnostic.label "Newline")
  (#set! diagnostic.severity "hint")
  (#set! diagnostic.fix.kind "static")
  (#set! diagnostic.fix.arg "\\n"))

((escape_sequence) @error
  (#any-of? @error "\\014" "\\14")
  (#set! diagnostic.name "octal-formfeed")
  (#set! diagnostic.title "Octal form feed escape: `{node.text}`")
  (#set! diagnostic.help "Replace `{node.text}` with special escape `\\f`")
  (#set! diagnostic.label "Form feed")
  (#set! diagnostic.severity "hint")
  (#set! diagnostic.fix.kind "static")
  (#set! diagnostic.fix.arg "\\f"))

((escape_sequence) @error
  (#any-of? @error "\\u000c" "\\u000C")
  (#set! diagnostic.name "hex-formfeed")
  (#set! diagnostic.title "Hexadecimal form feed escape: `{node.text}`")
  (#set! diagnostic.help "Replace `{node.text}` with special escape `\\f`")
  (#set! diagnostic.label "Form feed")
  (#set! diagnostic.severity "hint")
  (#set! diagnostic.fix.kind "static")
  (#set! diagnostic.fix.arg "\\f"))

((escape_sequence) @error
  (#any-of? @error "\\015" "\\15")
  (#set! diagnostic.name "octal-return")
  (#set! diagnostic.title "Octal carriage return escape: `{node.text}`")
  (#set! diagnostic.help "Replace `{node.text}` with special escape `\\r`")
  (#set! diagnostic.label "Carriage return")
  (#set! diagnostic.severity "hint")
  (#set! diagnostic.fix.kind "static")
  (#set! diagnostic.fix.arg "\\r"))

((escape_sequence) @error
  (#any-of? @error "\\u000d" "\\u000D")
  (#set! diagnostic.name "hex-return")
  (#set! diagnostic.title "Hexadecimal carriage return escape: `{node.text}`")
  (#set! diagnostic.help "Replace `{node.text}` with special escape `\\r`")
  (#set! diagnostic.label "Carriage return")
  (#set! diagnostic.severity "hint")
  (#set! diagnostic.fix.kind "static")
  (#set! diagnostic.fix.arg "\\r"))

((escape_sequence) @error
  (#any-of? @error "\\042" "\\42")
  (#set! diagnostic.name "octal-double-quote")
  (#set! diagnostic.title "Octal double quote escape: `{node.text}`")
  (#set! diagnostic.help "Replace `{node.text}` with special escape `\\\"`")
  (#set! diagnostic.label "Double quote")
  (#set! diagnostic.severity "hint")
  (#set! diagnostic.fix.kind "static")
  (#set! diagnostic.fix.arg "\\\""))

((escape_sequence) @error
  (#eq? @error "\\u0022")
  (#set! diagnostic.name "hex-double-quote")
  (#set! diagnostic.title "Hexadecimal double quote escape: `{node.text}`")
  (#set! diagnostic.help "Replace `{node.text}` with special escape `\\\"`")
  (#set! diagnostic.label "Double quote")
  (#set! diagnostic.severity "hint")
  (#set! diagnostic.fix.kind "static")
  (#set! diagnostic.fix.arg "\\\""))

((escape_sequence) @error
  (#any-of? @error "\\047" "\\47")
  (#set! diagnostic.name "octal-single-quote")
  (#set! diagnostic.title "Octal single quote escape: `{node.text}`")
  (#set! diagnostic.help "Replace `{node.text}` with special escape `\\'`")
  (#set! diagnostic.label "Single quote")
  (#set! diagnostic.severity "hint")
  (#set! diagnostic.fix.kind "static")
  (#set! diagnostic.fix.arg "\\'"))

((escape_sequence) @error
  (#eq? @error "\\u0027")
  (#set! diagnostic.name "hex-single-quote")
  (#set! diagnostic.title "Hexadecimal single quote escape: `{node.text}`")
  (#set! diagnostic.help "Replace `{node.text}` with special escape `\\'`")
  (#set! diagnostic.label "Single quote")
  (#set! diagnostic.severity "hint")
  (#set! diagnostic.fix.kind "static")
  (#set! diagnostic.fix.arg "\\'"))

((escape_sequence) @error
  (#eq? @error "\\134")
  (#set! diagnostic.name "octal-backslash")
  (#set! diagnostic.title "Octal backslash escape: `{node.text}`")
  (#set! diagnostic.help "Replace `{node.text}` with special escape `\\\\`")
  (#set! diagnostic.label "Backslash")
  (#set! diagnostic.severity "hint")
  (#set! diagnostic.fix.kind "static")
  (#set! diagnostic.fix.arg "\\\\"))

((escape_sequence) @error
  (#any-of? @error "\\u005c" "\\u005C")
  (#set! diagnostic.name "hex-backslash")
  (#set! diagnostic.title "Hexadecimal backslash escape: `{node.text}`")
  (#set! diagnostic.help "Replace `{node.text}` with special escape `\\\\`")
  (#set! diagnostic.label "Backslash")
  (#set! diagnostic.severity "hint")
  (#set! diagnostic.fix.kind "static")
  (#set! diagnostic.fix.arg "\\\\"))

; 19: only a package declaration that starts with the keyword (an annotated
; one is left alone, since unwrapping would join the annotation to it).
((package_declaration . "package") @error
  (#match? @error "\n")
  (#set! diagnostic.name "wrapped-package")
  (#set! diagnostic.title "Line-wrapped package declaration: `{node.text}`")
  (#set! diagnostic.help "Remove newlines from the package statement")
  (#set! diagnostic.severity "hint")
  (#set! diagnostic.fix.kind "line_unwrap"))

; 20
(import_declaration (asterisk) @error
  (#set! diagnostic.name "wildcard-import")
  (#set! diagnostic.title "Wildcard import")
  (#set! diagnostic.help "Replace the wildcard import with standard import(s)")
  (#set! diagnostic.severity "warn"))

; 21
((import_declaration) @error
  (#match? @error "\n")
  (#set! diagnostic.name "wrapped-import")
  (#set! diagnostic.title "Line-wrapped import")
  (#set! diagnostic.help "Remove newlines from the import statement")
  (#set! diagnostic.severity "hint")
  (#set! diagnostic.fix.kind "line_unwrap"))

; 22-27: neighbouring imports out of order. Each check comes twice: once for
; imports that are adjacent, once with only comments between them.

; 22: static import followed by a static import that sorts before it.
(program
  (import_declaration "static" (scoped_identifier) @error)
  .
  (import_declaration "static" (scoped_identifier) @context)
  (#lt? @context @error)
  (#set! diagnostic.name "unsorted-static-import")
  (#set! prefilter.trait "static_import")
  (#set! diagnostic.title "Static import out of order: `{node.text}`")
  (#set! diagnostic.help "Organize Imports")
  (#set! diagnostic.label "sorts after")
  (#set! diagnostic.context.label "sorts before")
  (#set! diagnostic.severity "hint")
  (#set! diagnostic.fix.kind "organize_imports"))

; 23
(program
  (import_declaration "static" (scoped_identifier) @error)
  .
  [(block_comment) (line_comment)]+
  .
  (import_declaration "static" (scoped_identifier) @context)
  (#lt? @context @error)
  (#set! diagnostic.name "unsorted-static-import")
  (#set! prefilter.trait "static_import")
  (#set! diagnostic.title "Static import out of order: `{node.text}`")
  (#set! diagnostic.help "Organize Imports")
  (#set! diagnostic.label "sorts after")
  (#set! diagnostic.context.label "sorts before")
  (#set! diagnostic.severity "hint")
  (#set! diagnostic.fix.kind "organize_imports"))

; 24: regular import followed by a regular import that sorts before it. The
; grammar marks static and module imports only by an anonymous keyword, which
; a pattern cannot exclude, so the declaration text decides.
(program
  (import_declaration (scoped_identifier) @error) @_node1
  .
  (import_declaration (scoped_identifier) @context) @_node2
  (#not-match? @_node1 "^import\\s+static")
  (#not-match? @_node2 "^import\\s+static")
  (#not-match? @_node1 "^import\\s+module\\s")
  (#not-match? @_node2 "^import\\s+module\\s")
  (#lt? @context @error)
  (#set! diagnostic.name "unsorted-import")
  (#set! diagnostic.title "Import out of order: `{node.text}`")
  (#set! diagnostic.help "Organize Imports")
  (#set! diagnostic.label "sorts after")
  (#set! diagnostic.context.label "sorts before")
  (#set! diagnostic.severity "hint")
  (#set! diagnostic.fix.kind "organize_imports"))

; 25
(program
  (import_declaration (scoped_identifier) @error) @_node1
  .
  [(block_comment) (line_comment)]+
  .
  (import_declaration (scoped_identifier) @context) @_node2
  (#not-match? @_node1 "^import\\s+static")
  (#not-match? @_node2 "^import\\s+static")
  (#not-match? @_node1 "^import\\s+module\\s")
  (#not-match? @_node2 "^import\\s+module\\s")
  (#lt? @context @error)
  (#set! diagnostic.name "unsorted-import")
  (#set! diagnostic.title "Import out of order: `{node.text}`")
  (#set! diagnostic.help "Organize Imports")
  (#set! diagnostic.label "sorts after")
  (#set! diagnostic.context.label "sorts before")
  (#set! diagnostic.severity "hint")
  (#set! diagnostic.fix.kind "organize_imports"))

; 26: regular import followed by a static import.
(program
  (import_declaration (scoped_identifier) @error) @_node1
  .
  (import_declaration "static" (scoped_identifier) @context)
  (#not-match? @_node1 "^import\\s+static")
  (#set! diagnostic.name "unsorted-import-group")
  (#set! prefilter.trait "static_import")
  (#set! diagnostic.title "Static import after regular import: `{node.text}`")
  (#set! diagnostic.help "Organize Imports")
  (#set! diagnostic.label "sorts after")
  (#set! diagnostic.context.label "sorts before")
  (#set! diagnostic.severity "hint")
  (#set! diagnostic.fix.kind "organize_imports"))

; 27
(program
  (import_declaration (scoped_identifier) @error) @_node1
  .
  [(block_comment) (line_comment)]+
  .
  (import_declaration "static" (scoped_identifier) @context)
  (#not-match? @_node1 "^import\\s+static")
  (#set! diagnostic.name "unsorted-import-group")
  (#set! prefilter.trait "static_import")
  (#set! diagnostic.title "Static import after regular import: `{node.text}`")
  (#set! diagnostic.help "Organize Imports")
  (#set! diagnostic.label "sorts after")
  (#set! diagnostic.context.label "sorts before")
  (#set! diagnostic.severity "hint")
  (#set! diagnostic.fix.kind "organize_imports"))

; 28: the five type declarations are the top-level nodes whose name follows
; one of these keywords (a method's name follows its type, a module's the
; keyword `module`). Testing the keyword keeps one waiting state under
; `program` for the whole file instead of one per declaration kind, and the
; match still ends at the name, where the other name patterns end.
(program
  (_
    ["class" "interface" "enum" "record" "@interface"]
    .
    name: (identifier) @error)
  (#not-eq-filename? @error)
  (#set! diagnostic.name "wrong-filename")
  (#set! diagnostic.title "Top-level class belongs in `{node.text}.java`")
  (#set! diagnostic.help "Move `{node.text}` to separate `{node.text}.java` file")
  (#set! diagnostic.severity "warn"))

; 29: the anchors pin the pair to the first two declarators, so a
; declaration of n variables is reported once.
(block
  (local_variable_declaration
    type: (_)
    .
    (variable_declarator name: (identifier) @context)
    .
    (variable_declarator name: (identifier) @error))
  (#set! diagnostic.name "multiple-declaration")
  (#set! diagnostic.title "Multiple variable declaration: `{node.text}`")
  (#set! diagnostic.help "Move `{node.text}` to separate declaration")
  (#set! diagnostic.label "Additional variable")
  (#set! diagnostic.context.label "First variable")
  (#set! diagnostic.severity "info"))

; 30
((decimal_integer_literal) @error
  (#match? @error "l$")
  (#set! diagnostic.name "lowercase-long-literal")
  (#set! diagnostic.title "Lowercase long integer literal: `{node.text}`")
  (#set! diagnostic.help "Replace with uppercase L suffix to improve legibility")
  (#set! diagnostic.severity "hint")
  (#set! diagnostic.fix.kind "to_upper"))

; 31
((identifier) @error
  (#match? @error "\\$")
  (#set! diagnostic.name "dollar-identifier")
  (#set! prefilter.needle "$")
  (#set! diagnostic.title "Dollar sign in identifier: `{node.text}`")
  (#set! diagnostic.help "Rename `{node.text}` using only ASCII letters, digits, and underscores")
  (#set! diagnostic.severity "info"))

; 32
((identifier) @error
  (#match? @error "[^A-Za-z0-9_$]")
  (#set! diagnostic.name "unicode-identifier")
  (#set! prefilter.trait "non_ascii")
  (#set! diagnostic.title "Unicode in identifier: `{node.text}`")
  (#set! diagnostic.help "Rename `{node.text}` using only ASCII letters, digits, and underscores")
  (#set! diagnostic.severity "warn"))

; 33-36: package and module names.
(package_declaration (identifier) @error
  (#match? @error "[A-Z]")
  (#set! diagnostic.name "uppercase-package")
  (#set! diagnostic.title "Uppercase in package: `{node.text}`")
  (#set! diagnostic.help "Rename `{node.text}` using only lowercase and digits")
  (#set! diagnostic.severity "warn"))

(package_declaration (identifier) @error
  (#match? @error "_")
  (#set! diagnostic.name "underscore-package")
  (#set! diagnostic.title "Underscore in package: `{node.text}`")
  (#set! diagnostic.help "Rename `{node.text}` using only lowercase and digits")
  (#set! diagnostic.severity "warn"))

(module_declaration (identifier) @error
  (#match? @error "[A-Z]")
  (#set! diagnostic.name "uppercase-module")
  (#set! diagnostic.title "Uppercase in module: `{node.text}`")
  (#set! diagnostic.help "Rename `{node.text}` using only lowercase and digits")
  (#set! diagnostic.severity "warn"))

(module_declaration (identifier) @error
  (#match? @error "_")
  (#set! diagnostic.name "underscore-module")
  (#set! diagnostic.title "Underscore in module: `{node.text}`")
  (#set! diagnostic.help "Rename `{node.text}` using only lowercase and digits")
  (#set! diagnostic.severity "warn"))

; 37-41: type names.
(class_declaration name: (identifier) @error
  (#match? @error "^[a-z]")
  (#set! diagnostic.name "lowercase-class")
  (#set! diagnostic.title "Lowercase class: `{node.text}`")
  (#set! diagnostic.help "Rename `{node.text}` using UpperCamelCase")
  (#set! diagnostic.severity "warn"))

(record_declaration name: (identifier) @error
  (#match? @error "^[a-z]")
  (#set! diagnostic.name "lowercase-record")
  (#set! diagnostic.title "Lowercase record: `{node.text}`")
  (#set! diagnostic.help "Rename `{node.text}` using UpperCamelCase")
  (#set! diagnostic.severity "warn"))

(enum_declaration name: (identifier) @error
  (#match? @error "^[a-z]")
  (#set! diagnostic.name "lowercase-enum")
  (#set! diagnostic.title "Lowercase enum: `{node.text}`")
  (#set! diagnostic.help "Rename `{node.text}` using UpperCamelCase")
  (#set! diagnostic.severity "warn"))

(interface_declaration name: (identifier) @error
  (#match? @error "^[a-z]")
  (#set! diagnostic.name "lowercase-interface")
  (#set! diagnostic.title "Lowercase interface: `{node.text}`")
  (#set! diagnostic.help "Rename `{node.text}` using UpperCamelCase")
  (#set! diagnostic.severity "warn"))

(annotation_type_declaration name: (identifier) @error
  (#match? @error "^[a-z]")
  (#set! diagnostic.name "lowercase-annotation")
  (#set! diagnostic.title "Lowercase annotation: `{node.text}`")
  (#set! diagnostic.help "Rename `{node.text}` using UpperCamelCase")
  (#set! diagnostic.severity "warn"))

; 42-43: method names.
(method_declaration name: (identifier) @error
  (#match? @error "^[A-Z]")
  (#set! diagnostic.name "uppercase-method")
  (#set! diagnostic.title "Uppercase method: `{node.text}`")
  (#set! diagnostic.help "Rename `{node.text}` using lowerCamelCase")
  (#set! diagnostic.severity "warn"))

(annotation_type_element_declaration name: (identifier) @error
  (#match? @error "^[A-Z]")
  (#set! diagnostic.name "uppercase-element")
  (#set! diagnostic.title "Uppercase annotation element: `{node.text}`")
  (#set! diagnostic.help "Rename `{node.text}` using lowerCamelCase")
  (#set! diagnostic.severity "warn"))

; 44-48: constants. In 45-48, 50 and 51 the modifiers are anchored as the
; first child, which they always are when present, so that a field without
; them drops these patterns at once instead of keeping them waiting through
; its initializer.
(enum_constant name: (identifier) @error
  (#match? @error "[a-z]")
  (#set! diagnostic.name "lowercase-enum-constant")
  (#set! diagnostic.title "Lowercase in enum constant: `{node.text}`")
  (#set! diagnostic.help "Rename `{node.text}` using UPPER_SNAKE_CASE")
  (#set! diagnostic.severity "info"))

; 45: serialVersionUID is named by the serialization mechanism. In 45 and 46
; a declarator with dimensions (`int table[] = {...}`, the C-style array
; syntax) declares an array, whatever the type node says, and arrays are not
; constants.
(field_declaration
  .
  (modifiers) @_modifiers
  type: [(boolean_type) (integral_type) (floating_point_type)] @context
  declarator: (variable_declarator name: (identifier) @error !dimensions)
  (#match? @_modifiers "final")
  (#match? @_modifiers "static")
  (#match? @error "[a-z]")
  (#not-eq? @error "serialVersionUID")
  (#set! diagnostic.name "lowercase-primitive-constant")
  (#set! diagnostic.title "Lowercase in constant field: `{node.text}`")
  (#set! diagnostic.help "Rename `{node.text}` using UPPER_SNAKE_CASE")
  (#set! diagnostic.context.label "Immutable type")
  (#set! diagnostic.severity "info"))

(field_declaration
  .
  (modifiers) @_modifiers
  type: (type_identifier) @_type @context
  declarator: (variable_declarator name: (identifier) @error !dimensions)
  (#match? @_modifiers "final")
  (#match? @_modifiers "static")
  (#eq? @_type "String")
  (#match? @error "[a-z]")
  (#set! diagnostic.name "lowercase-string-constant")
  (#set! diagnostic.title "Lowercase in constant field: `{node.text}`")
  (#set! diagnostic.help "Rename `{node.text}` using UPPER_SNAKE_CASE")
  (#set! diagnostic.context.label "Immutable type")
  (#set! diagnostic.severity "info"))

(field_declaration
  .
  (modifiers) @_modifiers
  declarator: (variable_declarator name: (identifier) @error value: (null_literal) @context)
  (#match? @_modifiers "final")
  (#match? @_modifiers "static")
  (#match? @error "[a-z]")
  (#set! diagnostic.name "lowercase-null-constant")
  (#set! diagnostic.title "Lowercase in constant field: `{node.text}`")
  (#set! diagnostic.help "Rename `{node.text}` using UPPER_SNAKE_CASE")
  (#set! diagnostic.context.label "Immutable")
  (#set! diagnostic.severity "info"))

(field_declaration
  .
  (modifiers) @_modifiers
  declarator: (variable_declarator
    name: (identifier) @error
    value: (array_initializer) @_array @context)
  (#match? @_modifiers "final")
  (#match? @_modifiers "static")
  (#match? @_array "^\\{\\s*\\}$")
  (#match? @error "[a-z]")
  (#set! diagnostic.name "lowercase-array-constant")
  (#set! diagnostic.title "Lowercase in constant field: `{node.text}`")
  (#set! diagnostic.help "Rename `{node.text}` using UPPER_SNAKE_CASE")
  (#set! diagnostic.context.label "Immutable")
  (#set! diagnostic.severity "info"))

; 49-51: fields that are not constants. In 49 the anchor ties the optional
; modifiers to the type, so a field with modifiers is not matched a second
; time without them.
(field_declaration
  (modifiers)? @_modifiers
  .
  type: (_) @context
  declarator: (variable_declarator name: (identifier) @error)
  (#not-match? @_modifiers "final")
  (#not-match? @_modifiers "static")
  (#match? @error "^[A-Z]")
  (#set! diagnostic.name "uppercase-field")
  (#set! diagnostic.title "Uppercase field: `{node.text}`")
  (#set! diagnostic.help "Rename `{node.text}` using lowerCamelCase")
  (#set! diagnostic.context.label "Not `static final`")
  (#set! diagnostic.severity "warn"))

(field_declaration
  .
  (modifiers) @_modifiers
  type: (_) @context
  declarator: (variable_declarator name: (identifier) @error)
  (#match? @_modifiers "static")
  (#not-match? @_modifiers "final")
  (#match? @error "^[A-Z]")
  (#set! diagnostic.name "uppercase-static-field")
  (#set! diagnostic.title "Uppercase mutable static field: `{node.text}`")
  (#set! diagnostic.help "Rename `{node.text}` using lowerCamelCase, or make `static final`")
  (#set! diagnostic.context.label "Not `static final`")
  (#set! diagnostic.severity "warn"))

(field_declaration
  .
  (modifiers) @_modifiers
  type: (_) @context
  declarator: (variable_declarator name: (identifier) @error)
  (#match? @_modifiers "final")
  (#not-match? @_modifiers "static")
  (#match? @error "^[A-Z]")
  (#set! diagnostic.name "uppercase-final-field")
  (#set! diagnostic.title "Uppercase field: `{node.text}`")
  (#set! diagnostic.help "Rename `{node.text}` using lowerCamelCase")
  (#set! diagnostic.context.label "Not `static final`")
  (#set! diagnostic.severity "info"))

; 52-55: parameters; the whole parameter is shown so its type is visible.
((formal_parameter name: (identifier) @error) @visible
  (#match? @error "^[A-Z]")
  (#set! diagnostic.name "uppercase-param")
  (#set! diagnostic.title "Uppercase parameter: `{node.text}`")
  (#set! diagnostic.help "Rename `{node.text}` using lowerCamelCase")
  (#set! diagnostic.severity "warn"))

((spread_parameter (variable_declarator name: (identifier) @error)) @visible
  (#match? @error "^[A-Z]")
  (#set! diagnostic.name "uppercase-vararg")
  (#set! diagnostic.title "Uppercase vararg: `{node.text}`")
  (#set! diagnostic.help "Rename `{node.text}` using lowerCamelCase")
  (#set! diagnostic.severity "warn"))

((catch_formal_parameter name: (identifier) @error) @visible
  (#match? @error "^[A-Z]")
  (#set! diagnostic.name "uppercase-catch-param")
  (#set! diagnostic.title "Uppercase catch parameter: `{node.text}`")
  (#set! diagnostic.help "Rename `{node.text}` using lowerCamelCase")
  (#set! diagnostic.severity "warn"))

((resource name: (identifier) @error) @visible
  (#match? @error "^[A-Z]")
  (#set! diagnostic.name "uppercase-resource")
  (#set! diagnostic.title "Uppercase resource: `{node.text}`")
  (#set! diagnostic.help "Rename `{node.text}` using lowerCamelCase")
  (#set! diagnostic.severity "warn"))

; 56-58: local variables.
(local_variable_declaration
  .
  type: (_)
  declarator: (variable_declarator name: (identifier) @error)
  (#match? @error "^[A-Z]")
  (#set! diagnostic.name "uppercase-local")
  (#set! diagnostic.title "Uppercase local variable: `{node.text}`")
  (#set! diagnostic.help "Rename `{node.text}` using lowerCamelCase")
  (#set! diagnostic.severity "warn"))

(local_variable_declaration
  .
  (modifiers) @context
  declarator: (variable_declarator name: (identifier) @error)
  (#match? @context "final")
  (#match? @error "^[A-Z]")
  (#set! diagnostic.name "uppercase-final-local")
  (#set! diagnostic.title "Uppercase local variable: `{node.text}`")
  (#set! diagnostic.help "Rename `{node.text}` using lowerCamelCase")
  (#set! diagnostic.context.label "Not `static final`")
  (#set! diagnostic.severity "info"))

(enhanced_for_statement name: (identifier) @error
  (#match? @error "^[A-Z]")
  (#set! diagnostic.name "uppercase-for-local")
  (#set! diagnostic.title "Uppercase local variable: `{node.text}`")
  (#set! diagnostic.help "Rename `{node.text}` using lowerCamelCase")
  (#set! diagnostic.severity "warn"))

; 59
((type_parameter (type_identifier) @error) @visible
  (#match? @error "^[a-z]")
  (#set! diagnostic.name "lowercase-type")
  (#set! diagnostic.title "Lowercase type parameter: `{node.text}`")
  (#set! diagnostic.help "Rename `{node.text}` using UpperCamelCase")
  (#set! diagnostic.severity "warn"))

; 60: a catch whose body holds nothing readable: no statement and no comment
; with a word in it. Conventional names mark a deliberately ignored exception.
((catch_clause
   (catch_formal_parameter (catch_type) name: (identifier) @error)
   body: (block) @_block) @visible
  (#not-any-of? @error
    "_" "ignored" "tolerated" "accepted" "acceptable" "ok" "success" "optional")
  (#not-match? @error "^expected")
  (#not-match? @_block "[A-Za-z0-9_]")
  (#set! diagnostic.name "swallowed-exception")
  (#set! diagnostic.title "Unhandled caught exception: `{node.text}`")
  (#set! diagnostic.help "Indicate ignored exception with unnamed variable `_`")
  (#set! diagnostic.severity "hint")
  (#set! diagnostic.fix.kind "static")
  (#set! diagnostic.fix.arg "_"))

; 61
(method_declaration
  type: (void_type) @visible
  name: (identifier) @error
  parameters: (formal_parameters) @_params
  (#eq? @error "finalize")
  (#match? @_params "^\\s*\\(\\s*\\)\\s*$")
  (#set! diagnostic.name "finalizer-used")
  (#set! diagnostic.title "Finalizer used: `{node.text}`")
  (#set! diagnostic.help "Migrate to other resource management such as try-with-resources or cleaners")
  (#set! diagnostic.severity "warn"))

; 62-65: module imports (`import module java.base;`) form their own group
; between the static and the regular imports; a static import after one is
; reported by 26 and 27.

; 62: regular import followed by a module import.
(program
  (import_declaration (scoped_identifier) @error) @_node1
  .
  (import_declaration "module" [(identifier) (scoped_identifier)] @context)
  (#not-match? @_node1 "^import\\s+static")
  (#not-match? @_node1 "^import\\s+module\\s")
  (#set! diagnostic.name "unsorted-import-group")
  (#set! diagnostic.title "Module import after regular import: `{node.text}`")
  (#set! diagnostic.help "Organize Imports")
  (#set! diagnostic.label "sorts after")
  (#set! diagnostic.context.label "sorts before")
  (#set! diagnostic.severity "hint")
  (#set! diagnostic.fix.kind "organize_imports"))

; 63
(program
  (import_declaration (scoped_identifier) @error) @_node1
  .
  [(block_comment) (line_comment)]+
  .
  (import_declaration "module" [(identifier) (scoped_identifier)] @context)
  (#not-match? @_node1 "^import\\s+static")
  (#not-match? @_node1 "^import\\s+module\\s")
  (#set! diagnostic.name "unsorted-import-group")
  (#set! diagnostic.title "Module import after regular import: `{node.text}`")
  (#set! diagnostic.help "Organize Imports")
  (#set! diagnostic.label "sorts after")
  (#set! diagnostic.context.label "sorts before")
  (#set! diagnostic.severity "hint")
  (#set! diagnostic.fix.kind "organize_imports"))

; 64: module import followed by a module import that sorts before it.
(program
  (import_declaration "module" [(identifier) (scoped_identifier)] @error)
  .
  (import_declaration "module" [(identifier) (scoped_identifier)] @context)
  (#lt? @context @error)
  (#set! diagnostic.name "unsorted-import")
  (#set! diagnostic.title "Import out of order: `{node.text}`")
  (#set! diagnostic.help "Organize Imports")
  (#set! diagnostic.label "sorts after")
  (#set! diagnostic.context.label "sorts before")
  (#set! diagnostic.severity "hint")
  (#set! diagnostic.fix.kind "organize_imports"))

; 65
(program
  (import_declaration "module" [(identifier) (scoped_identifier)] @error)
  .
  [(block_comment) (line_comment)]+
  .
  (import_declaration "module" [(identifier) (scoped_identifier)] @context)
  (#lt? @context @error)
  (#set! diagnostic.name "unsorted-import")
  (#set! diagnostic.title "Import out of order: `{node.text}`")
  (#set! diagnostic.help "Organize Imports")
  (#set! diagnostic.label "sorts after")
  (#set! diagnostic.context.label "sorts before")
  (#set! diagnostic.severity "hint")
  (#set! diagnostic.fix.kind "organize_imports"))
