; Outline of a Java file: one pattern per declaration kind. Every pattern
; captures the whole declaration as @range (which decides nesting) and the
; declared name as @selection; `symbol.kind` is the outline kind it is shown as.
;
; The patterns at the end (`symbol.piece`) add to the symbols instead: the
; pieces of a parameter list appended to a constructor's or method's name
; (@signature, for the list the symbol captured as @parameters) and the
; simple names of marker annotations among a declaration's modifiers
; (@marker; a plain `@Deprecated` marks the symbol deprecated). Each piece is
; a match of its own: a repetition over the list's children would keep
; partial matches that the query cursor compares at every node, a cost that
; grows with the square of the list's length.

; 0: anonymous class
((object_creation_expression
  type: (type_identifier) @selection
  (class_body)) @range
  (#set! symbol.kind "object"))

; 1
((annotation_type_declaration
  (modifiers)?
  name: (identifier) @selection) @range
  (#set! symbol.kind "interface"))

; 2
((class_declaration
  (modifiers)?
  name: (identifier) @selection
  type_parameters: (type_parameters)? @detail) @range
  (#set! symbol.kind "class"))

; 3
((enum_declaration
  (modifiers)?
  name: (identifier) @selection) @range
  (#set! symbol.kind "enum"))

; 4
((interface_declaration
  (modifiers)?
  name: (identifier) @selection
  type_parameters: (type_parameters)? @detail) @range
  (#set! symbol.kind "interface"))

; 5
((record_declaration
  (modifiers)?
  name: (identifier) @selection
  type_parameters: (type_parameters)? @detail) @range
  (#set! symbol.kind "struct"))

; 6
((annotation_type_element_declaration
  (modifiers)?
  type: (_) @detail
  name: (identifier) @selection) @range
  (#set! symbol.kind "property"))

; 7
((compact_constructor_declaration
  (modifiers)?
  name: (identifier) @selection) @range
  (#set! symbol.kind "constructor"))

; 8: interface and annotation constants
((constant_declaration
  (modifiers)?
  type: (_) @detail
  declarator: (variable_declarator name: (identifier) @selection)) @range
  (#set! symbol.kind "constant"))

; 9
((constructor_declaration
  (modifiers)?
  name: (identifier) @selection
  parameters: (formal_parameters) @parameters) @range
  (#set! symbol.kind "constructor"))

; 10
((enum_constant
  (modifiers)?
  name: (identifier) @selection) @range
  (#set! symbol.kind "enum_member"))

; 11-14: fields. The modifier keywords are tokens inside `modifiers`, so
; static and final are told apart by the text of that node as written.
((field_declaration
  (modifiers) @_modifiers
  type: (_) @detail
  declarator: (variable_declarator name: (identifier) @selection)) @range
  (#match? @_modifiers "final")
  (#match? @_modifiers "static")
  (#set! symbol.kind "constant"))

((field_declaration
  (modifiers) @_modifiers
  type: (_) @detail
  declarator: (variable_declarator name: (identifier) @selection)) @range
  (#match? @_modifiers "final")
  (#not-match? @_modifiers "static")
  (#set! symbol.kind "field"))

((field_declaration
  (modifiers) @_modifiers
  type: (_) @detail
  declarator: (variable_declarator name: (identifier) @selection)) @range
  (#not-match? @_modifiers "final")
  (#match? @_modifiers "static")
  (#set! symbol.kind "field"))

((field_declaration
  (modifiers)? @_modifiers
  type: (_) @detail
  declarator: (variable_declarator name: (identifier) @selection)) @range
  (#not-match? @_modifiers "final")
  (#not-match? @_modifiers "static")
  (#set! symbol.kind "field"))

; 15-16: methods; static ones are shown as functions.
((method_declaration
  (modifiers) @_modifiers
  type: (_) @detail
  name: (identifier) @selection
  parameters: (formal_parameters) @parameters) @range
  (#match? @_modifiers "static")
  (#set! symbol.kind "function"))

((method_declaration
  (modifiers)? @_modifiers
  type: (_) @detail
  name: (identifier) @selection
  parameters: (formal_parameters) @parameters) @range
  (#not-match? @_modifiers "static")
  (#set! symbol.kind "method"))

; 17-24: pieces of a constructor's or method's parameter list, in order: its
; parentheses and the type of each parameter (the brackets of `long c[]`
; included). They are rooted at the declaration, not at the list: a record's
; or a lambda's list has no pieces to find.
((constructor_declaration
  parameters: (formal_parameters
    "(" @signature) @parameters)
  (#set! symbol.piece "signature"))

((constructor_declaration
  parameters: (formal_parameters
    (formal_parameter
      type: (_) @signature
      dimensions: (dimensions)? @signature)) @parameters)
  (#set! symbol.piece "signature"))

((constructor_declaration
  parameters: (formal_parameters
    (spread_parameter
      (_unannotated_type) @signature
      "..." @signature
      (variable_declarator dimensions: (dimensions)? @signature))) @parameters)
  (#set! symbol.piece "signature"))

((constructor_declaration
  parameters: (formal_parameters
    ")" @signature) @parameters)
  (#set! symbol.piece "signature"))

((method_declaration
  parameters: (formal_parameters
    "(" @signature) @parameters)
  (#set! symbol.piece "signature"))

((method_declaration
  parameters: (formal_parameters
    (formal_parameter
      type: (_) @signature
      dimensions: (dimensions)? @signature)) @parameters)
  (#set! symbol.piece "signature"))

((method_declaration
  parameters: (formal_parameters
    (spread_parameter
      (_unannotated_type) @signature
      "..." @signature
      (variable_declarator dimensions: (dimensions)? @signature))) @parameters)
  (#set! symbol.piece "signature"))

((method_declaration
  parameters: (formal_parameters
    ")" @signature) @parameters)
  (#set! symbol.piece "signature"))

; 25-36: a marker annotation among the modifiers of a declaration shown in
; the outline (rooted at the declaration: the modifiers of a parameter or a
; local variable mark nothing). One pattern per kind, not one alternation of
; them: each is then a plain tree, matched without a query cursor.
((annotation_type_declaration
  (modifiers (marker_annotation name: (identifier) @marker)) @modifiers)
  (#set! symbol.piece "marker"))

((class_declaration
  (modifiers (marker_annotation name: (identifier) @marker)) @modifiers)
  (#set! symbol.piece "marker"))

((enum_declaration
  (modifiers (marker_annotation name: (identifier) @marker)) @modifiers)
  (#set! symbol.piece "marker"))

((interface_declaration
  (modifiers (marker_annotation name: (identifier) @marker)) @modifiers)
  (#set! symbol.piece "marker"))

((record_declaration
  (modifiers (marker_annotation name: (identifier) @marker)) @modifiers)
  (#set! symbol.piece "marker"))

((annotation_type_element_declaration
  (modifiers (marker_annotation name: (identifier) @marker)) @modifiers)
  (#set! symbol.piece "marker"))

((compact_constructor_declaration
  (modifiers (marker_annotation name: (identifier) @marker)) @modifiers)
  (#set! symbol.piece "marker"))

((constant_declaration
  (modifiers (marker_annotation name: (identifier) @marker)) @modifiers)
  (#set! symbol.piece "marker"))

((constructor_declaration
  (modifiers (marker_annotation name: (identifier) @marker)) @modifiers)
  (#set! symbol.piece "marker"))

((enum_constant
  (modifiers (marker_annotation name: (identifier) @marker)) @modifiers)
  (#set! symbol.piece "marker"))

((field_declaration
  (modifiers (marker_annotation name: (identifier) @marker)) @modifiers)
  (#set! symbol.piece "marker"))

((method_declaration
  (modifiers (marker_annotation name: (identifier) @marker)) @modifiers)
  (#set! symbol.piece "marker"))
