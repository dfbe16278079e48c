; Import groups, in sort order: the pattern index is the group number and the
; captured name the key within a group. Module imports go between the static
; and the regular ones, where google-java-format puts them.

; 0: static imports
(program
  (import_declaration
    "static"
    [(identifier) (scoped_identifier)] @text) @node)

; 1: module imports (`import module java.base;`)
(program
  (import_declaration
    "module"
    [(identifier) (scoped_identifier)] @text) @node)

; 2: regular imports. A pattern cannot exclude an anonymous keyword, so the
; declaration's text tells static and module imports apart; one that a comment
; hides from the text test also matched an earlier group, which wins.
(program
  (import_declaration
    [(identifier) (scoped_identifier)] @text) @node
  (#not-match? @node "^import\\s+static")
  (#not-match? @node "^import\\s+module\\s"))
