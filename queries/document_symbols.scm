; Outline of a Java file: one pattern per declaration kind. Every pattern
; captures the whole declaration as @range (which decides nesting) and the
; declared name as @selection; `symbol.kind` is the outline kind it is shown as.
; @marker collects the simple names of marker annotations (a plain
; `@Deprecated` marks the symbol deprecated); @signature collects the pieces of
; a parameter list that are appended to a constructor's or method's name.
;
; A repeated child pattern only goes on over the very next sibling, so the
; repetitions list everything that may stand between the pieces we want
; (other modifiers and annotations, commas, comments); otherwise the first
; annotation with arguments or the first comma would end the list.

; 0: anonymous class
((object_creation_expression
  type: (type_identifier) @selection
  (class_body)) @range
  (#set! symbol.kind "object"))

; 1
((annotation_type_declaration
  (modifiers [(marker_annotation name: (identifier) @marker) _]*)?
  name: (identifier) @selection) @range
  (#set! symbol.kind "interface"))

; 2
((class_declaration
  (modifiers [(marker_annotation name: (identifier) @marker) _]*)?
  name: (identifier) @selection
  type_parameters: (type_parameters)? @detail) @range
  (#set! symbol.kind "class"))

; 3
((enum_declaration
  (modifiers [(marker_annotation name: (identifier) @marker) _]*)?
  name: (identifier) @selection) @range
  (#set! symbol.kind "enum"))

; 4
((interface_declaration
  (modifiers [(marker_annotation name: (identifier) @marker) _]*)?
  name: (identifier) @selection
  type_parameters: (type_parameters)? @detail) @range
  (#set! symbol.kind "interface"))

; 5
((record_declaration
  (modifiers [(marker_annotation name: (identifier) @marker) _]*)?
  name: (identifier) @selection
  type_parameters: (type_parameters)? @detail) @range
  (#set! symbol.kind "struct"))

; 6
((annotation_type_element_declaration
  (modifiers [(marker_annotation name: (identifier) @marker) _]*)?
  type: (_) @detail
  name: (identifier) @selection) @range
  (#set! symbol.kind "property"))

; 7
((compact_constructor_declaration
  (modifiers [(marker_annotation name: (identifier) @marker) _]*)?
  name: (identifier) @selection) @range
  (#set! symbol.kind "constructor"))

; 8: interface and annotation constants
((constant_declaration
  (modifiers [(marker_annotation name: (identifier) @marker) _]*)?
  type: (_) @detail
  declarator: (variable_declarator name: (identifier) @selection)) @range
  (#set! symbol.kind "constant"))

; 9
((constructor_declaration
  (modifiers [(marker_annotation name: (identifier) @marker) _]*)?
  name: (identifier) @selection
  parameters: (formal_parameters
    "(" @signature
    [
      (formal_parameter
        type: (_) @signature
        dimensions: (dimensions)? @signature)
      (spread_parameter
        (_unannotated_type) @signature
        "..." @signature
        (variable_declarator dimensions: (dimensions)? @signature))
      (receiver_parameter)
      ","
      (line_comment)
      (block_comment)
    ]*
    ")" @signature)) @range
  (#set! symbol.kind "constructor"))

; 10
((enum_constant
  (modifiers [(marker_annotation name: (identifier) @marker) _]*)?
  name: (identifier) @selection) @range
  (#set! symbol.kind "enum_member"))

; 11-14: fields. The modifier keywords are tokens inside `modifiers`, so
; static and final are told apart by the text of that node as written.
((field_declaration
  (modifiers [(marker_annotation name: (identifier) @marker) _]*) @_modifiers
  type: (_) @detail
  declarator: (variable_declarator name: (identifier) @selection)) @range
  (#match? @_modifiers "final")
  (#match? @_modifiers "static")
  (#set! symbol.kind "constant"))

((field_declaration
  (modifiers [(marker_annotation name: (identifier) @marker) _]*) @_modifiers
  type: (_) @detail
  declarator: (variable_declarator name: (identifier) @selection)) @range
  (#match? @_modifiers "final")
  (#not-match? @_modifiers "static")
  (#set! symbol.kind "field"))

((field_declaration
  (modifiers [(marker_annotation name: (identifier) @marker) _]*) @_modifiers
  type: (_) @detail
  declarator: (variable_declarator name: (identifier) @selection)) @range
  (#not-match? @_modifiers "final")
  (#match? @_modifiers "static")
  (#set! symbol.kind "field"))

((field_declaration
  (modifiers [(marker_annotation name: (identifier) @marker) _]*)? @_modifiers
  type: (_) @detail
  declarator: (variable_declarator name: (identifier) @selection)) @range
  (#not-match? @_modifiers "final")
  (#not-match? @_modifiers "static")
  (#set! symbol.kind "field"))

; 15-16: methods; static ones are shown as functions.
((method_declaration
  (modifiers [(marker_annotation name: (identifier) @marker) _]*) @_modifiers
  type: (_) @detail
  name: (identifier) @selection
  parameters: (formal_parameters
    "(" @signature
    [
      (formal_parameter
        type: (_) @signature
        dimensions: (dimensions)? @signature)
      (spread_parameter
        (_unannotated_type) @signature
        "..." @signature
        (variable_declarator dimensions: (dimensions)? @signature))
      (receiver_parameter)
      ","
      (line_comment)
      (block_comment)
    ]*
    ")" @signature)) @range
  (#match? @_modifiers "static")
  (#set! symbol.kind "function"))

((method_declaration
  (modifiers [(marker_annotation name: (identifier) @marker) _]*)? @_modifiers
  type: (_) @detail
  name: (identifier) @selection
  parameters: (formal_parameters
    "(" @signature
    [
      (formal_parameter
        type: (_) @signature
        dimensions: (dimensions)? @signature)
      (spread_parameter
        (_unannotated_type) @signature
        "..." @signature
        (variable_declarator dimensions: (dimensions)? @signature))
      (receiver_parameter)
      ","
      (line_comment)
      (block_comment)
    ]*
    ")" @signature)) @range
  (#not-match? @_modifiers "static")
  (#set! symbol.kind "method"))
