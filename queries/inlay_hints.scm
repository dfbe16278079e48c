; Inlay hints, one pattern per hint shape; the pattern index is the hint's
; row in the property table.
;
; Closing-brace hints (patterns 0 to 22) name the construct a multi-line block
; belongs to, after its `}`: "// " + the texts captured as @label + a suffix.
; @location is what the label links to, @position the `}` the hint follows,
; @_region the block, tested only for spanning more than one line. A `}`
; with anything but a line feed after it (a comment, a space, a carriage
; return) gets no hint, so a hint never lands in front of other text.
;
; Diamond hints (patterns 23 and 24) write the declared type's arguments into
; an empty `<>`: after the `<`, without padding, pieces joined as they are.

; 0: synchronized (lock) { … }
((synchronized_statement
   "synchronized" @label @location
   (parenthesized_expression) @label
   body: (block "}" @position) @_region)
 (#match? @_region "\n")
 (#eol? @position)
 (#set! hint.prefix "//")
 (#set! hint.pad.left "true")
 (#set! hint.pad.medial "true"))

; 1: try { … }
((try_statement
   "try" @label @location
   body: (block "}" @position) @_region)
 (#match? @_region "\n")
 (#eol? @position)
 (#set! hint.prefix "//")
 (#set! hint.pad.left "true")
 (#set! hint.pad.medial "true"))

; 2: catch (IOException e) { … }
((catch_clause
   "catch" @label @location
   (catch_formal_parameter (catch_type) @label)
   body: (block "}" @position) @_region)
 (#match? @_region "\n")
 (#eol? @position)
 (#set! hint.prefix "//")
 (#set! hint.pad.left "true")
 (#set! hint.pad.medial "true"))

; 3: finally { … }
((finally_clause
   "finally" @label @location
   (block "}" @position) @_region)
 (#match? @_region "\n")
 (#eol? @position)
 (#set! hint.prefix "//")
 (#set! hint.pad.left "true")
 (#set! hint.pad.medial "true"))

; 4: try (var in = open(path)) { … }, named by its first resource only
((try_with_resources_statement
   "try" @label @location
   resources: (resource_specification
     .
     (resource
       name: [(identifier) (underscore_pattern)] @label
       "=" @label))
   body: (block "}" @position) @_region)
 (#match? @_region "\n")
 (#eol? @position)
 (#set! hint.prefix "//")
 (#set! hint.suffix " …")
 (#set! hint.pad.left "true")
 (#set! hint.pad.medial "true"))

; 5: if (condition) { … }
((if_statement
   "if" @label @location
   condition: (parenthesized_expression (expression) @label)
   consequence: (block "}" @position) @_region)
 (#match? @_region "\n")
 (#eol? @position)
 (#set! hint.prefix "//")
 (#set! hint.pad.left "true")
 (#set! hint.pad.medial "true"))

; 6: else { … }
((if_statement
   "else" @label @location
   alternative: (block "}" @position) @_region)
 (#match? @_region "\n")
 (#eol? @position)
 (#set! hint.prefix "//")
 (#set! hint.pad.left "true")
 (#set! hint.pad.medial "true"))

; 7: while (condition) { … }
((while_statement
   "while" @label @location
   condition: (parenthesized_expression (expression) @label)
   body: (block "}" @position) @_region)
 (#match? @_region "\n")
 (#eol? @position)
 (#set! hint.prefix "//")
 (#set! hint.pad.left "true")
 (#set! hint.pad.medial "true"))

; 8: for (init; condition; update) { … }; the condition may be absent
((for_statement
   "for" @label @location
   condition: (expression)? @label
   body: (block "}" @position) @_region)
 (#match? @_region "\n")
 (#eol? @position)
 (#set! hint.prefix "//")
 (#set! hint.pad.left "true")
 (#set! hint.pad.medial "true"))

; 9: for (T x : xs) { … }
((enhanced_for_statement
   "for" @label @location
   name: [(identifier) (underscore_pattern)] @label
   ":" @label
   value: (expression) @label
   body: (block "}" @position) @_region)
 (#match? @_region "\n")
 (#eol? @position)
 (#set! hint.prefix "//")
 (#set! hint.pad.left "true")
 (#set! hint.pad.medial "true"))

; 10: switch (value) { … }, statement or expression
((switch_expression
   "switch" @label @location
   condition: (parenthesized_expression (expression) @label)
   body: (switch_block "}" @position) @_region)
 (#match? @_region "\n")
 (#eol? @position)
 (#set! hint.prefix "//")
 (#set! hint.pad.left "true")
 (#set! hint.pad.medial "true"))

; 11: module a.b { … }
((module_declaration
   "module" @label
   name: [(identifier) (scoped_identifier)] @label @location
   body: (module_body "}" @position) @_region)
 (#match? @_region "\n")
 (#eol? @position)
 (#set! hint.prefix "//")
 (#set! hint.pad.left "true")
 (#set! hint.pad.medial "true"))

; 12: enum E { … }
((enum_declaration
   "enum" @label
   name: (identifier) @label @location
   body: (enum_body "}" @position) @_region)
 (#match? @_region "\n")
 (#eol? @position)
 (#set! hint.prefix "//")
 (#set! hint.pad.left "true")
 (#set! hint.pad.medial "true"))

; 13: an enum constant with a body: A { … }
((enum_constant
   name: (identifier) @label @location
   body: (class_body "}" @position) @_region)
 (#match? @_region "\n")
 (#eol? @position)
 (#set! hint.prefix "//")
 (#set! hint.pad.left "true")
 (#set! hint.pad.medial "true"))

; 14: class C { … }
((class_declaration
   "class" @label
   name: (identifier) @label @location
   body: (class_body "}" @position) @_region)
 (#match? @_region "\n")
 (#eol? @position)
 (#set! hint.prefix "//")
 (#set! hint.pad.left "true")
 (#set! hint.pad.medial "true"))

; 15: static { … }
((static_initializer
   "static" @label @location
   (block "}" @position) @_region)
 (#match? @_region "\n")
 (#eol? @position)
 (#set! hint.prefix "//")
 (#set! hint.suffix " {}")
 (#set! hint.pad.left "true")
 (#set! hint.pad.medial "true"))

; 16: C(…) { … }
((constructor_declaration
   name: (identifier) @label @location
   body: (constructor_body "}" @position) @_region)
 (#match? @_region "\n")
 (#eol? @position)
 (#set! hint.prefix "//")
 (#set! hint.suffix "()")
 (#set! hint.pad.left "true")
 (#set! hint.pad.medial "true"))

; 17: record R(…) { … }
((record_declaration
   "record" @label @location
   name: (identifier) @label
   body: (class_body "}" @position) @_region)
 (#match? @_region "\n")
 (#eol? @position)
 (#set! hint.prefix "//")
 (#set! hint.pad.left "true")
 (#set! hint.pad.medial "true"))

; 18: @interface A { … }
((annotation_type_declaration
   "@interface" @label
   name: (identifier) @label @location
   body: (annotation_type_body "}" @position) @_region)
 (#match? @_region "\n")
 (#eol? @position)
 (#set! hint.prefix "//")
 (#set! hint.pad.left "true")
 (#set! hint.pad.medial "true"))

; 19: interface I { … }
((interface_declaration
   "interface" @label
   name: (identifier) @label @location
   body: (interface_body "}" @position) @_region)
 (#match? @_region "\n")
 (#eol? @position)
 (#set! hint.prefix "//")
 (#set! hint.pad.left "true")
 (#set! hint.pad.medial "true"))

; 20: int[] xs = { … }
((variable_declarator
   name: [(identifier) (underscore_pattern)] @label @location
   "=" @label
   value: (array_initializer "}" @position) @_region)
 (#match? @_region "\n")
 (#eol? @position)
 (#set! hint.prefix "//")
 (#set! hint.pad.left "true")
 (#set! hint.pad.medial "true"))

; 21: void m(…) { … }
((method_declaration
   name: (identifier) @label @location
   body: (block "}" @position) @_region)
 (#match? @_region "\n")
 (#eol? @position)
 (#set! hint.prefix "//")
 (#set! hint.suffix "()")
 (#set! hint.pad.left "true")
 (#set! hint.pad.medial "true"))

; 22: a record's compact constructor R { … }
((compact_constructor_declaration
   name: (identifier) @label @location
   body: (block "}" @position) @_region)
 (#match? @_region "\n")
 (#eol? @position)
 (#set! hint.prefix "//")
 (#set! hint.suffix "()")
 (#set! hint.pad.left "true")
 (#set! hint.pad.medial "true"))

; 23: Map<String, Integer> m = new HashMap<>(); the `.` after "<" admits no
; named node between the brackets, so only an empty diamond matches.
(local_variable_declaration
  type: (generic_type
    (type_arguments
      [(type_identifier) (scoped_type_identifier) (generic_type) ","]* @label))
  declarator: (variable_declarator
    value: (object_creation_expression
      type: (generic_type
        (type_arguments "<" @position . ">")))))

; 24: the same for a field
(field_declaration
  type: (generic_type
    (type_arguments
      [(type_identifier) (scoped_type_identifier) (generic_type) ","]* @label))
  declarator: (variable_declarator
    value: (object_creation_expression
      type: (generic_type
        (type_arguments "<" @position . ">")))))
