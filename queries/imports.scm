; Import groups, in sort order: the pattern index is the group number and the
; captured name the key within a group.

; 0: module imports. The grammar has no module-import form: `import module
; java.base;` parses as an import whose name holds an error node, so the
; group is recognised by the declaration's text.
(program
  (import_declaration
    [(identifier) (scoped_identifier)] @text) @node
  (#match? @node "^import\\s+module\\s"))

; 1: static imports
(program
  (import_declaration
    "static"
    [(identifier) (scoped_identifier)] @text) @node)

; 2: regular imports
(program
  (import_declaration
    [(identifier) (scoped_identifier)] @text) @node
  (#not-match? @node "^import\\s+static")
  (#not-match? @node "^import\\s+module\\s"))
