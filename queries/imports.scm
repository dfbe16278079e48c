; Import groups, in sort order: the pattern index is the group number and the
; captured name the key within a group.

; 0: module imports
(program
  (import_declaration
    "module"
    [(identifier) (scoped_identifier)] @text) @node)

; 1: static imports
(program
  (import_declaration
    "static"
    [(identifier) (scoped_identifier)] @text) @node)

; 2: regular imports
(program
  (import_declaration
    [(identifier) (scoped_identifier)] @text) @node
  (#not-match? @node "^import\\s+static"))
