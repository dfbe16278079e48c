; Highlights of a construct's structure around the cursor: its keywords, or a
; block's braces with the keyword or name that owns the block. A match applies
; when the cursor is on one of its @range nodes, their ends included; it then
; highlights its @reference nodes. The query only runs over the cursor's byte,
; so a construct that ends right at the cursor is not searched at all: just
; after `try { }` of a try statement applies, just after a method's last `}`
; does not. `highlight.kind` is the DocumentHighlightKind sent.
;
; A repeated child pattern only goes on over the very next sibling, so the
; repetitions list what may stand between the clauses (comments, statements).

; 0-4: keywords of one construct highlight each other.
((if_statement
  "if" @range @reference
  "else"? @range @reference)
  (#set! highlight.kind "read"))

((do_statement
  "do" @range @reference
  "while" @range @reference)
  (#set! highlight.kind "read"))

((switch_expression
  "switch" @range @reference
  body: (switch_block
    [
      (switch_block_statement_group
        [(switch_label ["case" "default"] @range @reference) _]*)
      (switch_rule
        (switch_label ["case" "default"] @range @reference))
      (line_comment)
      (block_comment)
    ]*))
  (#set! highlight.kind "read"))

((try_statement
  "try" @range @reference
  [
    (catch_clause "catch" @range @reference)
    (finally_clause "finally" @range @reference)
    (line_comment)
    (block_comment)
  ]*)
  (#set! highlight.kind "read"))

((try_with_resources_statement
  "try" @range @reference
  [
    (catch_clause "catch" @range @reference)
    (finally_clause "finally" @range @reference)
    (line_comment)
    (block_comment)
  ]*)
  (#set! highlight.kind "read"))

; 5-15: a statement's block braces with its keyword.
((do_statement
  "do" @reference
  body: (block "{" @range @reference "}" @range @reference))
  (#set! highlight.kind "read"))

((synchronized_statement
  "synchronized" @reference
  body: (block "{" @range @reference "}" @range @reference))
  (#set! highlight.kind "read"))

((try_statement
  "try" @reference
  body: (block "{" @range @reference "}" @range @reference))
  (#set! highlight.kind "read"))

((catch_clause
  "catch" @reference
  body: (block "{" @range @reference "}" @range @reference))
  (#set! highlight.kind "read"))

((finally_clause
  "finally" @reference
  (block "{" @range @reference "}" @range @reference))
  (#set! highlight.kind "read"))

((try_with_resources_statement
  "try" @reference
  body: (block "{" @range @reference "}" @range @reference))
  (#set! highlight.kind "read"))

((if_statement
  "if" @reference
  consequence: (block "{" @range @reference "}" @range @reference))
  (#set! highlight.kind "read"))

((if_statement
  "else" @reference
  alternative: (block "{" @range @reference "}" @range @reference))
  (#set! highlight.kind "read"))

((while_statement
  "while" @reference
  body: (block "{" @range @reference "}" @range @reference))
  (#set! highlight.kind "read"))

((for_statement
  "for" @reference
  body: (block "{" @range @reference "}" @range @reference))
  (#set! highlight.kind "read"))

((enhanced_for_statement
  "for" @reference
  body: (block "{" @range @reference "}" @range @reference))
  (#set! highlight.kind "read"))

; 16-27: a declaration's body braces with its keyword and name.
((module_declaration
  "module" @reference
  name: (_) @reference
  body: (module_body "{" @range @reference "}" @range @reference))
  (#set! highlight.kind "read"))

((enum_declaration
  "enum" @reference
  name: (identifier) @reference
  body: (enum_body "{" @range @reference "}" @range @reference))
  (#set! highlight.kind "read"))

((enum_constant
  name: (identifier) @reference
  body: (class_body "{" @range @reference "}" @range @reference))
  (#set! highlight.kind "read"))

((class_declaration
  "class" @reference
  name: (identifier) @reference
  body: (class_body "{" @range @reference "}" @range @reference))
  (#set! highlight.kind "read"))

((static_initializer
  "static" @reference
  (block "{" @range @reference "}" @range @reference))
  (#set! highlight.kind "read"))

((constructor_declaration
  name: (identifier) @reference
  body: (constructor_body "{" @range @reference "}" @range @reference))
  (#set! highlight.kind "read"))

((record_declaration
  "record" @reference
  name: (identifier) @reference
  body: (class_body "{" @range @reference "}" @range @reference))
  (#set! highlight.kind "read"))

((annotation_type_declaration
  "@interface" @reference
  name: (identifier) @reference
  body: (annotation_type_body "{" @range @reference "}" @range @reference))
  (#set! highlight.kind "read"))

((interface_declaration
  "interface" @reference
  name: (identifier) @reference
  body: (interface_body "{" @range @reference "}" @range @reference))
  (#set! highlight.kind "read"))

((variable_declarator
  name: (_) @reference
  "=" @reference
  value: (array_initializer "{" @range @reference "}" @range @reference))
  (#set! highlight.kind "read"))

((method_declaration
  name: (identifier) @reference
  body: (block "{" @range @reference "}" @range @reference))
  (#set! highlight.kind "read"))

((compact_constructor_declaration
  name: (identifier) @reference
  body: (block "{" @range @reference "}" @range @reference))
  (#set! highlight.kind "read"))
