; Local declarations: what a plain name can refer to besides a member. Each
; pattern captures the declared name (@definition), the nodes whose span
; bounds the name's scope (@start .. @end) and, where there is one, the
; declared type (@type, shown by hover).
;
; local.type             the token type a use of the name gets
; local.start.inclusive  "false": the scope begins after @start, so that in
;                        `int x = x;` the right-hand `x` is still the member
; local.flow             "true": the scope is the innermost enclosing block or
;                        constructor body (flow scoping of pattern bindings)

; 0: a local variable directly in a constructor body
((constructor_body
  (local_variable_declaration
    type: (_) @type
    declarator: (variable_declarator
      name: (identifier) @definition)) @start) @end
  (#set! local.type "variable")
  (#set! local.start.inclusive "false"))

; 1: a local variable directly in a block
((block
  (local_variable_declaration
    type: (_) @type
    declarator: (variable_declarator
      name: (identifier) @definition)) @start) @end
  (#set! local.type "variable")
  (#set! local.start.inclusive "false"))

; 2: a local variable in a group of an old-style switch: it stays in scope in
; the groups that follow, as control falls through
((switch_block
  (switch_block_statement_group
    (local_variable_declaration
      type: (_) @type
      declarator: (variable_declarator
        name: (identifier) @definition)) @start)) @end
  (#set! local.type "variable")
  (#set! local.start.inclusive "false"))

; 3: the variables of a for loop's initialiser: visible in the condition, the
; update and the body
((for_statement
  init: (local_variable_declaration
    type: (_) @type
    declarator: (variable_declarator
      name: (identifier) @definition)) @start) @end
  (#set! local.type "variable")
  (#set! local.start.inclusive "false"))

; 4: the variable of an enhanced for loop
((enhanced_for_statement
  type: (_) @type
  name: (identifier) @definition @start) @end
  (#set! local.type "variable"))

; 5: a try-with-resources variable: visible in later resources and the body
(try_with_resources_statement
  resources: (resource_specification
    (resource
      type: (_) @type
      name: (identifier) @definition) @start)
  body: (block) @end
  (#set! local.type "variable"))

; 6: an instanceof binding
(instanceof_expression
  right: (_) @type
  name: (identifier) @definition @start @end
  (#set! local.type "variable")
  (#set! local.flow "true"))

; 7: the bindings of an instanceof record pattern (and of the record
; patterns nested one level inside it)
(instanceof_expression
  pattern: (record_pattern
    (record_pattern_body
      [
        (record_pattern_component
          (_) @type
          .
          (identifier) @definition @start @end .)
        (record_pattern
          (record_pattern_body
            (record_pattern_component
              (_) @type
              .
              (identifier) @definition @start @end .)))
      ]))
  (#set! local.type "variable")
  (#set! local.flow "true"))

; 8: the binding of a type pattern in an arrow-form switch label
((switch_rule
  (switch_label
    (pattern
      (type_pattern
        (_) @type
        .
        (identifier) @definition @start .)))) @end
  (#set! local.type "variable"))

; The parameter patterns below end their scope with the declaration (its body
; is its last child) and begin it after the parameter list: a pattern that
; went on to match the body would keep one partial match per parameter alive
; until the body, which the query cursor compares pairwise at every node.

; 9: lambda parameters: one bare name, typed parameters, or inferred names
((lambda_expression
  parameters: [
    (identifier) @definition @start
    (formal_parameters
      (formal_parameter
        type: (_) @type
        name: (identifier) @definition)) @start
    (inferred_parameters
      (identifier) @definition) @start
  ]) @end
  (#set! local.type "parameter")
  (#set! local.start.inclusive "false"))

; 10-11: constructor parameters, then a trailing varargs parameter (two
; patterns, not one alternation: each is a plain tree of nodes, which is
; matched without a query cursor)
((constructor_declaration
  parameters: (formal_parameters
    (formal_parameter
      type: (_) @type
      name: (identifier) @definition)) @start) @end
  (#set! local.type "parameter")
  (#set! local.start.inclusive "false"))
((constructor_declaration
  parameters: (formal_parameters
    (spread_parameter
      [(integral_type) (floating_point_type) (boolean_type) (type_identifier)
       (scoped_type_identifier) (generic_type) (array_type)] @type
      (variable_declarator
        name: (identifier) @definition))) @start) @end
  (#set! local.type "parameter")
  (#set! local.start.inclusive "false"))

; 12: record components: fields of the record, but named in its header
((record_declaration
  parameters: (formal_parameters
    (formal_parameter
      type: (_) @type
      name: (identifier) @definition)) @start) @end
  (#set! local.type "property")
  (#set! local.start.inclusive "false"))

; 13-14: method parameters, then a trailing varargs parameter (those of an
; abstract method have no uses to find)
((method_declaration
  parameters: (formal_parameters
    (formal_parameter
      type: (_) @type
      name: (identifier) @definition)) @start) @end
  (#set! local.type "parameter")
  (#set! local.start.inclusive "false"))
((method_declaration
  parameters: (formal_parameters
    (spread_parameter
      [(integral_type) (floating_point_type) (boolean_type) (type_identifier)
       (scoped_type_identifier) (generic_type) (array_type)] @type
      (variable_declarator
        name: (identifier) @definition))) @start) @end
  (#set! local.type "parameter")
  (#set! local.start.inclusive "false"))

; 15: a catch parameter
(catch_clause
  (catch_formal_parameter
    (catch_type) @type
    name: (identifier) @definition)
  body: (block) @start @end
  (#set! local.type "parameter"))

; 16-20: type parameters, in scope from their own declaration to the end of
; the declaration that introduces them (so bounds may name them)
((class_declaration
  type_parameters: (type_parameters
    (type_parameter
      (type_identifier) @definition) @start)) @end
  (#set! local.type "typeParameter"))

((constructor_declaration
  type_parameters: (type_parameters
    (type_parameter
      (type_identifier) @definition) @start)) @end
  (#set! local.type "typeParameter"))

((record_declaration
  type_parameters: (type_parameters
    (type_parameter
      (type_identifier) @definition) @start)) @end
  (#set! local.type "typeParameter"))

((interface_declaration
  type_parameters: (type_parameters
    (type_parameter
      (type_identifier) @definition) @start)) @end
  (#set! local.type "typeParameter"))

((method_declaration
  type_parameters: (type_parameters
    (type_parameter
      (type_identifier) @definition) @start)) @end
  (#set! local.type "typeParameter"))
