; Folds: what makes a Java file long. Every pattern captures the folded nodes
; as @range (a run of siblings folds from the first to the last); `fold.kind`
; is the kind sent to the editor and `fold.nextline` keeps the first line of
; the fold visible. A repeated child pattern only goes on over the very next
; sibling, so each run below is a run of adjacent nodes.

; 0: the license header, every comment before the first declaration
((program
  .
  [(block_comment) (line_comment)]+ @range)
  (#set! fold.kind "comment")
  (#set! fold.nextline "true"))

; 1: a run of imports
((import_declaration)+ @range
  (#set! fold.kind "imports"))

; 2: a documentation comment whose `/**` line holds nothing else
((block_comment) @range
  (#match? @range "^/[*][*][\\s]*[\n].")
  (#set! fold.kind "comment")
  (#set! fold.nextline "true"))

; 3: a run of `///` documentation lines
((line_comment)+ @range
  (#match? @range "^///")
  (#not-match? @range "^///[^\\s]")
  (#set! fold.kind "comment"))

; 4-7: bodies written over more than one line
((constructor_body) @range
  (#match? @range "[\\n]")
  (#set! fold.kind "region"))

((compact_constructor_declaration
  body: (block) @range)
  (#match? @range "[\\n]")
  (#set! fold.kind "region"))

((method_declaration
  body: (block) @range)
  (#match? @range "[\\n]")
  (#set! fold.kind "region"))

((static_initializer
  (block) @range)
  (#match? @range "[\\n]")
  (#set! fold.kind "region"))
