; Semantic tokens. Each pattern gives its @range node a token type from the
; legend and up to two modifiers. Where several patterns capture the same
; node, the later pattern's type wins and the modifiers add up, so general
; patterns come first and specific ones after them.
;
; token.type       a token type of the legend
; token.modifier   a modifier of the legend
; token.modifier2  a second modifier
; token.scoped     "true": a local in scope gives the type (variable,
;                  parameter, property or typeParameter); token.type is the
;                  fallback for members

; 0: keywords
([
  "assert" "break" "case" "catch" "class" "continue" "do" "else" "enum"
  "exports" "extends" "finally" "for" "if" "implements" "import" "interface"
  "module" "open" "opens" "package" "permits" "provides" "public" "requires"
  "record" "return" "static" "switch" "synchronized" "throw" "throws" "to"
  "transitive" "try" "uses" "when" "while" "with" "yield"
] @range
  (#set! token.type "keyword"))

; 1: keyword operators
(["new" "instanceof"] @range
  (#set! token.type "operator"))

; 2: modifier keywords of a declaration. The grammar keeps them as anonymous
; tokens inside `modifiers`; this pattern is later than the keyword pattern,
; so `static` there is one modifier token.
(modifiers
  _ @range
  (#any-of? @range
    "public" "protected" "private" "abstract" "static" "final" "strictfp"
    "default" "synchronized" "native" "transient" "volatile" "sealed"
    "non-sealed")
  (#set! token.type "modifier"))

; 3: `requires transitive` / `requires static`
((requires_modifier) @range
  (#set! token.type "modifier"))

; 4-11: names being assigned or incremented, one pattern per shape of the
; name: each is a plain tree, matched without a query cursor
(assignment_expression
  left: (identifier) @range
  (#set! token.type "variable")
  (#set! token.modifier "modification"))

(assignment_expression
  left: (array_access array: (identifier) @range)
  (#set! token.type "variable")
  (#set! token.modifier "modification"))

(update_expression
  (identifier) @range
  (#set! token.type "variable")
  (#set! token.modifier "modification"))

(update_expression
  (array_access array: (identifier) @range)
  (#set! token.type "variable")
  (#set! token.modifier "modification"))

(assignment_expression
  left: (field_access field: (identifier) @range)
  (#set! token.type "property")
  (#set! token.modifier "modification"))

(assignment_expression
  left: (array_access array: (field_access field: (identifier) @range))
  (#set! token.type "property")
  (#set! token.modifier "modification"))

(update_expression
  (field_access field: (identifier) @range)
  (#set! token.type "property")
  (#set! token.modifier "modification"))

(update_expression
  (array_access array: (field_access field: (identifier) @range))
  (#set! token.type "property")
  (#set! token.modifier "modification"))

; 12: any name: a local in scope, else a member
((identifier) @range
  (#set! token.type "property")
  (#set! token.scoped "true"))

; 13-17: local variable and pattern binding declarations
(local_variable_declaration
  declarator: (variable_declarator name: (identifier) @range)
  (#set! token.type "variable")
  (#set! token.modifier "definition"))

(enhanced_for_statement
  name: (identifier) @range
  (#set! token.type "variable")
  (#set! token.modifier "definition"))

(instanceof_expression
  name: (identifier) @range
  (#set! token.type "variable")
  (#set! token.modifier "definition"))

(record_pattern_component
  (identifier) @range .
  (#set! token.type "variable")
  (#set! token.modifier "definition"))

(type_pattern
  (identifier) @range .
  (#set! token.type "variable")
  (#set! token.modifier "definition"))

; 18-20: labels
(labeled_statement (identifier) @range (#set! token.type "label"))
(break_statement (identifier) @range (#set! token.type "label"))
(continue_statement (identifier) @range (#set! token.type "label"))

; 21: constants by convention
((identifier) @range
  (#match? @range "^[A-Z_][A-Z0-9_]+$")
  (#set! token.type "property")
  (#set! token.modifier "readonly")
  (#set! token.modifier2 "static"))

; 22-27: declared types and constructors
(interface_declaration
  name: (identifier) @range
  (#set! token.type "type")
  (#set! token.modifier "definition"))

(class_declaration
  name: (identifier) @range
  (#set! token.type "type")
  (#set! token.modifier "definition"))

(record_declaration
  name: (identifier) @range
  (#set! token.type "type")
  (#set! token.modifier "definition"))

(enum_declaration
  name: (identifier) @range
  (#set! token.type "type")
  (#set! token.modifier "definition"))

(constructor_declaration
  name: (identifier) @range
  (#set! token.type "type")
  (#set! token.modifier "definition"))

(compact_constructor_declaration
  name: (identifier) @range
  (#set! token.type "type")
  (#set! token.modifier "definition"))

; 28: any type name: a type parameter in scope, else a type
((type_identifier) @range
  (#set! token.type "type")
  (#set! token.scoped "true"))

; 29-30: built-in types and `var`
([(boolean_type) (integral_type) (floating_point_type) (void_type)] @range
  (#set! token.type "type")
  (#set! token.modifier "defaultLibrary"))

((type_identifier) @range
  (#eq? @range "var")
  (#set! token.type "type")
  (#set! token.modifier "defaultLibrary"))

; 31-34: capitalised qualifiers are types
(method_invocation
  object: (identifier) @range
  (#match? @range "^[A-Z]")
  (#set! token.type "type"))

(method_reference
  .
  (identifier) @range
  (#match? @range "^[A-Z]")
  (#set! token.type "type"))

(field_access
  object: (identifier) @range
  (#match? @range "^[A-Z]")
  (#set! token.type "type"))

(scoped_identifier
  (identifier) @range
  (#match? @range "^[A-Z]")
  (#set! token.type "type"))

; 35-37: lower-case qualifiers are packages; a static import names a member
(scoped_identifier
  (identifier) @range
  (#match? @range "^[a-z_][a-z0-9_]+$")
  (#set! token.type "namespace"))

(import_declaration
  "static"
  (scoped_identifier
    name: (identifier) @range)
  (#match? @range "^[a-z]")
  (#set! token.type "method")
  (#set! token.modifier "static"))

(scoped_type_identifier
  (type_identifier) @range
  (#match? @range "^[a-z_][a-z0-9_]+$")
  (#set! token.type "namespace"))

; 38-40: fields
(field_declaration
  declarator: (variable_declarator name: (identifier) @range)
  (#set! token.type "property")
  (#set! token.modifier "definition"))

(field_access
  field: (identifier) @range
  (#set! token.type "property"))

(field_access
  field: (identifier) @range
  (#match? @range "^[A-Z].*[a-z]")
  (#set! token.type "type"))

; 41-47: methods
(method_declaration
  name: (identifier) @range
  (#set! token.type "method")
  (#set! token.modifier "definition"))

(method_declaration
  (modifiers "static")
  name: (identifier) @range
  (#set! token.type "method")
  (#set! token.modifier "static"))

(method_invocation
  name: (identifier) @range
  (#set! token.type "method"))

(method_invocation
  object: (identifier) @_receiver
  name: (identifier) @range
  (#match? @_receiver "^[A-Z].*[a-z]")
  (#set! token.type "method")
  (#set! token.modifier "static"))

(method_invocation
  object: (field_access field: (identifier) @_receiver)
  name: (identifier) @range
  (#match? @_receiver "^[A-Z].*[a-z]")
  (#set! token.type "method")
  (#set! token.modifier "static"))

; The method name is the identifier after `::` (an anchor would skip the
; anonymous `new` and take the type of `A::new` instead).
(method_reference
  "::"
  (identifier) @range
  (#set! token.type "method"))

(method_reference
  "new" @range
  (#set! token.type "method")
  (#set! token.modifier "defaultLibrary"))

; 48-52: parameters
(formal_parameter
  name: (identifier) @range
  (#set! token.type "parameter")
  (#set! token.modifier "definition"))

(catch_formal_parameter
  name: (identifier) @range
  (#set! token.type "parameter")
  (#set! token.modifier "definition"))

(spread_parameter
  (variable_declarator name: (identifier) @range)
  (#set! token.type "parameter")
  (#set! token.modifier "definition"))

(inferred_parameters
  (identifier) @range
  (#set! token.type "parameter")
  (#set! token.modifier "definition"))

(lambda_expression
  parameters: (identifier) @range
  (#set! token.type "parameter")
  (#set! token.modifier "definition"))

; 53: type parameters
(type_parameter
  (type_identifier) @range
  (#set! token.type "typeParameter")
  (#set! token.modifier "definition"))

; 54-58: annotations
("@" @range
  (#set! token.type "decorator"))

(annotation_type_declaration
  name: (identifier) @range
  (#set! token.type "decorator")
  (#set! token.modifier "definition"))

(annotation
  name: [(identifier) (scoped_identifier)] @range
  (#set! token.type "decorator"))

(marker_annotation
  name: (identifier) @range
  (#set! token.type "decorator"))

(marker_annotation
  name: (scoped_identifier name: (identifier) @range)
  (#set! token.type "decorator"))

; 59-61: annotation elements and record components
(annotation_type_element_declaration
  name: (identifier) @range
  (#set! token.type "property")
  (#set! token.modifier "definition"))

(element_value_pair
  key: (identifier) @range
  (#set! token.type "property"))

(record_declaration
  parameters: (formal_parameters
    (formal_parameter name: (identifier) @range))
  (#set! token.type "property")
  (#set! token.modifier "definition"))

; 62: `this` and `super`
([(this) (super)] @range
  (#set! token.type "variable")
  (#set! token.modifier "defaultLibrary")
  (#set! token.modifier2 "readonly"))
