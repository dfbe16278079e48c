; Go-to-definition. The cursor must be on @selection; the answer is @range.
; Where several patterns match under the cursor the later one wins, so the
; declaration patterns beat the generic name pattern and the member-access
; patterns beat it too.
;
; definition.scoped  "true": resolve the name through the locals table; the
;                    target is the local's declared identifier
; definition.bail    "true": a construct we cannot resolve; answer nothing

; 0: keywords and keyword-like nodes answer themselves
([
  "abstract" "byte" "case" "catch" "char" "class" "continue" "default" "do"
  "double" "else" "enum" "exports" "extends" "final" "finally" "float" "for"
  "if" "implements" "import" "int" "interface" "long" "module" "open" "opens"
  "native" "non-sealed" "new" "package" "permits" "private" "protected"
  "provides" "public" "record" "requires" "return" "sealed" "short" "static"
  "strictfp" "switch" "synchronized" "throw" "throws" "to" "transient"
  "transitive" "uses" "volatile" "when" "while" "with" "yield"
  (boolean_type) (super) (this) (void_type)
  (type_identifier) @_type
] @selection @range
  (#eq? @_type "var"))

; 1-5: statement keywords answer their statement
(assert_statement "assert" @selection) @range
(instanceof_expression "instanceof" @selection) @range
(break_statement "break" @selection) @range
(try_statement "try" @selection) @range
(try_with_resources_statement "try" @selection) @range

; 6: any name: a local in scope answers its declaration
([(identifier) (type_identifier)] @selection @range
  (#set! definition.scoped "true"))

; 7: a field of an object: not resolvable without types
(field_access
  field: (identifier) @selection @range
  (#set! definition.bail "true"))

; 8: a method called on an object: not resolvable without types
(method_invocation
  object: (_)
  name: (identifier) @selection @range
  (#set! definition.bail "true"))

; 9-13: module, package and import declarations
(module_declaration
  name: [(identifier) (scoped_identifier)] @selection) @range

(package_declaration
  [(identifier) (scoped_identifier)] @selection) @range

; `import module java.base;`
(import_declaration
  "module"
  [(identifier) (scoped_identifier)] @selection) @range

(import_declaration
  "static"
  [(identifier) (scoped_identifier)] @selection) @range

(import_declaration
  "import"
  .
  [(identifier) (scoped_identifier)] @selection) @range

; 14-18: type declarations
(class_declaration name: (identifier) @selection) @range
(record_declaration name: (identifier) @selection) @range
(interface_declaration name: (identifier) @selection) @range
(annotation_type_declaration name: (identifier) @selection) @range
(enum_declaration name: (identifier) @selection) @range

; 19: `new` answers the whole creation expression
(object_creation_expression "new" @selection) @range

; 20-30: member, variable and parameter declarations
(annotation_type_element_declaration name: (identifier) @selection) @range
(compact_constructor_declaration name: (identifier) @selection) @range
(constant_declaration declarator: (variable_declarator name: (identifier) @selection)) @range
(constructor_declaration name: (identifier) @selection) @range
(enum_constant name: (identifier) @selection) @range
(field_declaration declarator: (variable_declarator name: (identifier) @selection)) @range
(method_declaration name: (identifier) @selection) @range
(local_variable_declaration declarator: (variable_declarator name: (identifier) @selection)) @range
(enhanced_for_statement name: (identifier) @selection) @range
(formal_parameter name: (identifier) @selection) @range
(catch_formal_parameter name: (identifier) @selection) @range

; 31-32: lambda parameters without types
(inferred_parameters (identifier) @selection @range)
(lambda_expression parameters: (identifier) @selection) @range
